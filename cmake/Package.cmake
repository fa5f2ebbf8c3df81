# Packages of the installed tree, made by `cmake --build <dir> --target package`
# (or cpack in the build directory):
#
#   libzeqkel1_<version>_<arch>.deb         the shared library alone, in
#                                            usr/lib/<multiarch triplet>
#   libzeqkel-dev_<version>_<arch>.deb      headers, the libZEQKel.so link, the
#                                            CMake package and the pkg-config file
#   libzeqkel1-dbgsym_<version>_<arch>.ddeb the library's debug information in
#                                            usr/lib/debug/.build-id (the library
#                                            in libzeqkel1 is stripped)
#   zeqkel-<version>-<processor>.tar.gz     everything, relocatable
#
# The Debian packages follow the layout a distribution expects when the build
# is configured for the prefix /usr with debug information (the release
# preset): the library directory is then the multiarch one, and the debug
# package has something to hold. A static build makes libzeqkel-dev alone,
# with libZEQKel.a.
#
# What CPack's Debian generator cannot say (Multi-Arch, the ldconfig trigger in
# place of its maintainer scripts) DebianPackageFixup.cmake adds to the made
# packages.
set(CPACK_PACKAGE_NAME zeqkel)
set(CPACK_PACKAGE_VENDOR "ZEQKel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(ZEQKEL_PACKAGE_MAINTAINER "ZEQKel developers <developers@zeqkel.org>" CACHE STRING
  "Maintainer field of the Debian packages")
set(ZEQKEL_PACKAGE_HOMEPAGE "https://zeqkel.org/" CACHE STRING "Homepage field of the Debian packages")
# The Debian revision: raise it for a new package of the same release.
set(ZEQKEL_PACKAGE_REVISION 1 CACHE STRING "Debian revision of the packages")
set(CPACK_PACKAGE_CONTACT "${ZEQKEL_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
# The .tar.gz holds the tree below its own top folder, without /usr, and
# everything in one archive; the Debian packages are one per component.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageOptions.cmake)

if(ZEQKEL_LIBRARY_TYPE STREQUAL "SHARED")
  set(CPACK_COMPONENTS_ALL runtime development)
else()
  set(CPACK_COMPONENTS_ALL development)
endif()
set(zeqkel_runtime_package "libzeqkel${PROJECT_VERSION_MAJOR}")
set(zeqkel_development_package "libzeqkel-dev")

# Debian control fields.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZEQKEL_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEQKEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZEQKEL_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SOURCE zeqkel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Descriptions: the synopsis, then the extended description in paragraphs
# (PackageOptions.cmake keeps CPack from putting the project's summary first).
set(zeqkel_description_common
"ZEQKel is the foundation class library of an engineering software product:
an object model with run-time class descriptions and diagnostics, a
reference-counted copy-on-write string, containers (pointer vector,
red-black tree, hash table, sorts, fixed arrays), files with 64-bit
positions, user messages and engineering values (3D vector and matrix,
physical unit, variant, mass matrix). No operation throws: every failure is
reported by a result.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${zeqkel_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "foundation class library for engineering applications
${zeqkel_description_common}

This package contains the shared library.")
# The library's Depends, from the libraries it loads.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)
# A program built against this release needs this release or a later one of
# the same SONAME (the minor version adds to the interface, see abi/).
set(zeqkel_control_dir ${PROJECT_BINARY_DIR}/debian)
file(WRITE ${zeqkel_control_dir}/shlibs
  "libZEQKel ${PROJECT_VERSION_MAJOR} ${zeqkel_runtime_package} (>= ${PROJECT_VERSION})\n")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${zeqkel_control_dir}/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${zeqkel_control_dir}/shlibs;${zeqkel_control_dir}/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${zeqkel_development_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
if(ZEQKEL_LIBRARY_TYPE STREQUAL "SHARED")
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
  set(zeqkel_development_contents "the link libZEQKel.so")
else()
  set(zeqkel_development_contents "the static library libZEQKel.a")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "foundation class library for engineering applications (development)
${zeqkel_description_common}

This package contains the development files: the headers,
${zeqkel_development_contents}, the CMake package (find_package(ZEQKel)) and
the pkg-config file (ZEQKel.pc).")

# Each package's copyright (machine-readable) and changelog, in
# usr/share/doc/<package>. They belong to the Debian packages only: the
# .tar.gz and a plain install leave them out.
find_program(ZEQKEL_GZIP gzip)
if(ZEQKEL_GZIP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
  execute_process(COMMAND ${ZEQKEL_GZIP} -9nc INPUT_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
    OUTPUT_FILE ${zeqkel_control_dir}/changelog.Debian.gz RESULT_VARIABLE zeqkel_gzip_result)
  if(NOT zeqkel_gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip of cmake/debian/changelog failed")
  endif()
  foreach(component ${CPACK_COMPONENTS_ALL})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${zeqkel_control_dir}/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${zeqkel_${component}_package}
      COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()
# The changelog's latest entry names the packages' version.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog zeqkel_changelog_top LIMIT_COUNT 1)
if(NOT zeqkel_changelog_top MATCHES "^zeqkel \\(${PROJECT_VERSION}-${ZEQKEL_PACKAGE_REVISION}\\) ")
  message(WARNING "cmake/debian/changelog starts with '${zeqkel_changelog_top}': "
    "add an entry for ${PROJECT_VERSION}-${ZEQKEL_PACKAGE_REVISION} before packaging")
endif()

# Multi-Arch: same only holds for the multiarch library directory, which
# GNUInstallDirs chooses for the prefix /usr on Debian.
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  set(CPACK_ZEQKEL_MULTI_ARCH ON)
else()
  set(CPACK_ZEQKEL_MULTI_ARCH OFF)
  message(STATUS "Debian packages: the library directory is ${CMAKE_INSTALL_LIBDIR}, not the multiarch one; "
    "configure with CMAKE_INSTALL_PREFIX=/usr (the release preset) for packages in Debian's layout")
endif()
find_program(ZEQKEL_DPKG_DEB dpkg-deb)
set(CPACK_ZEQKEL_DPKG_DEB "${ZEQKEL_DPKG_DEB}")
set(CPACK_ZEQKEL_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPackageFixup.cmake)

include(CPack)
