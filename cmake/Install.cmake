# Install rules: the library, its headers, the CMake package and the
# pkg-config file. Every path is relative to the prefix, so an installed tree
# may be moved (and packaged, see Package.cmake).
include(CMakePackageConfigHelpers)

install(TARGETS ZEQKel EXPORT ZEQKelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${ZEQKEL_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZEQKel
  COMPONENT development)

set(ZEQKEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZEQKel)
install(EXPORT ZEQKelTargets NAMESPACE ZEQKel:: DESTINATION ${ZEQKEL_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZEQKelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZEQKelConfig.cmake INSTALL_DESTINATION ${ZEQKEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZEQKelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZEQKelConfig.cmake ${PROJECT_BINARY_DIR}/ZEQKelConfigVersion.cmake
  DESTINATION ${ZEQKEL_CMAKE_DIR} COMPONENT development)

# pkg-config: the prefix is found from the file's own place, as many levels up
# as the library directory is deep (lib, lib64, lib/x86_64-linux-gnu), and the
# directories are the install's own below it. Absolute directories are kept.
set(ZEQKEL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${ZEQKEL_PC_DIR}")
  set(ZEQKEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH zeqkel_pc_up "/prefix/${ZEQKEL_PC_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" zeqkel_pc_up "${zeqkel_pc_up}")
  set(ZEQKEL_PC_PREFIX "\${pcfiledir}/${zeqkel_pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ZEQKEL_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ZEQKEL_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A static library brings its own dependencies to the consumer's link.
if(ZEQKEL_LIBRARY_TYPE STREQUAL "STATIC")
  set(ZEQKEL_PC_LIBS_PRIVATE "-lm")
else()
  set(ZEQKEL_PC_LIBS_PRIVATE "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/ZEQKel.pc.in ${PROJECT_BINARY_DIR}/ZEQKel.pc.in @ONLY)
# The library's name carries the configuration's postfix (ZEQKeld for Debug).
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/ZEQKel.pc
  INPUT ${PROJECT_BINARY_DIR}/ZEQKel.pc.in)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/ZEQKel.pc DESTINATION ${ZEQKEL_PC_DIR}
  COMPONENT development)
