# The ways a consumer gets the library, each built and run against it:
#
#   MODE=install      cmake --install into a prefix; find_package and
#                     pkg-config consumers (pkg-config --static for the static
#                     library); then the whole prefix moved elsewhere, and both
#                     consumers again
#   MODE=debian       the library alone configured for /usr (the Debian layout
#                     lib/<multiarch>), once without a build type (which must
#                     give Release) and once as Debug, both installed into one
#                     scratch root: the Debug library takes its own name, and
#                     each consumer loads the one of its configuration
#   MODE=package      the packages of a release build (Release with debug
#                     information, for /usr) made by the target package:
#                     control fields, contents, lintian with no error or
#                     warning; the .debs unpacked with dpkg-deb -x into a
#                     scratch root and the .tar.gz elsewhere, consumers of
#                     both, and a consumer's dependencies from the shlibs file
#   MODE=subdirectory / MODE=fetchcontent
#                     a parent project that includes the source tree: it builds
#                     the library and its own program only, configures without
#                     GoogleTest, and installs nothing of the library
#
# Variables: MODE, SOURCE_DIR, BUILD_DIR (the tested build), WORK_DIR,
# CXX_COMPILER, CXX_FLAGS, LINKER_FLAGS, GENERATOR, STATIC (ON for libZEQKel.a).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(consumer_source ${SOURCE_DIR}/tests/packaging/consumer)
if(STATIC)
  set(library_type_flag -DBUILD_SHARED_LIBS=OFF)
else()
  set(library_type_flag -DBUILD_SHARED_LIBS=ON)
endif()
set(common_flags -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# The consumer ran well, and saw the export marker of the library's type.
function(expect_consumer_ok program)
  run(${program})
  if(STATIC)
    set(marker "export marker ''")
  else()
    set(marker "export marker '__attribute__\\(\\(visibility\\(\"default\"\\)\\)\\)'")
  endif()
  if(NOT last_output MATCHES "consumer ok" OR NOT last_output MATCHES "${marker}")
    message(FATAL_ERROR "${program} printed: ${last_output}")
  endif()
endfunction()

# The libraries a program loads (NEEDED entries), for programs of the shared build.
function(needed_libraries program out)
  run(readelf -d ${program})
  string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" entries "${last_output}")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# find_package consumer against `prefix`, built in `dir` with `build_type`.
function(cmake_consumer prefix dir build_type)
  run(${CMAKE_COMMAND} -S ${consumer_source} -B ${dir} ${common_flags}
      -DCMAKE_BUILD_TYPE=${build_type} -DCMAKE_PREFIX_PATH=${prefix})
  run(${CMAKE_COMMAND} --build ${dir})
  expect_consumer_ok(${dir}/consumer)
endfunction()

# pkg-config consumer of the .pc file in `pc_dir`, built as `program`.
function(pkgconfig_consumer pc_dir program)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${pc_dir})
  set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
  set(static_flag)
  if(STATIC)
    set(static_flag --static)
  endif()
  run(${PKG_CONFIG} --cflags --libs ${static_flag} ZEQKel)
  separate_arguments(pc_flags UNIX_COMMAND "${last_output}")
  if(STATIC AND NOT "-lm" IN_LIST pc_flags)
    message(FATAL_ERROR "pkg-config --static leaves out the static library's -lm: ${last_output}")
  endif()
  run(${PKG_CONFIG} --variable=libdir ZEQKel)
  string(STRIP "${last_output}" libdir)
  run(${PKG_CONFIG} --variable=includedir ZEQKel)
  string(STRIP "${last_output}" includedir)
  if(NOT EXISTS ${includedir}/ZEQKel.h OR NOT EXISTS ${includedir}/ZEQKelVersion.h)
    message(FATAL_ERROR "pkg-config's includedir ${includedir} has not the headers")
  endif()
  file(GLOB libraries ${libdir}/libZEQKel*)
  if(NOT libraries)
    message(FATAL_ERROR "pkg-config's libdir ${libdir} has no library")
  endif()
  separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
  # The library last, as a static link needs it.
  run(${CXX_COMPILER} -std=c++17 ${extra_flags} ${consumer_source}/main.cpp ${pc_flags}
      -Wl,-rpath,${libdir} -o ${program})
  expect_consumer_ok(${program})
endfunction()

# The directory below `root` that holds ZEQKel.pc.
function(find_pc_dir root out)
  file(GLOB_RECURSE pc_files ${root}/*/ZEQKel.pc)
  list(LENGTH pc_files count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one ZEQKel.pc below ${root}, found: ${pc_files}")
  endif()
  get_filename_component(dir ${pc_files} DIRECTORY)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  set(prefix ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  if(STATIC)
    file(GLOB_RECURSE archive ${prefix}/libZEQKel*.a)
    file(GLOB_RECURSE shared ${prefix}/libZEQKel*.so*)
    if(NOT archive OR shared)
      message(FATAL_ERROR "a static build installs libZEQKel.a alone: ${archive} ${shared}")
    endif()
  endif()
  cmake_consumer(${prefix} ${WORK_DIR}/consumer Release)
  find_pc_dir(${prefix} pc_dir)
  pkgconfig_consumer(${pc_dir} ${WORK_DIR}/consumer-pc)

  # Moved: nothing in the installed tree may name the place it was installed to.
  file(RENAME ${prefix} ${WORK_DIR}/moved)
  cmake_consumer(${WORK_DIR}/moved ${WORK_DIR}/consumer-moved Release)
  find_pc_dir(${WORK_DIR}/moved pc_dir)
  pkgconfig_consumer(${pc_dir} ${WORK_DIR}/consumer-pc-moved)

elseif(MODE STREQUAL "debian")
  set(root ${WORK_DIR}/root)
  foreach(config "" Debug)
    set(build ${WORK_DIR}/build${config})
    set(build_type_flag)
    if(config)
      set(build_type_flag -DCMAKE_BUILD_TYPE=${config})
    endif()
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} ${common_flags} ${build_type_flag}
        -DCMAKE_INSTALL_PREFIX=/usr -DZEQKEL_BUILD_TESTS=OFF -DZEQKEL_BUILD_DOCS=OFF
        ${library_type_flag})
    run(${CMAKE_COMMAND} --build ${build})
    set(ENV{DESTDIR} ${root})
    run(${CMAKE_COMMAND} --install ${build})
    unset(ENV{DESTDIR})
  endforeach()
  file(STRINGS ${WORK_DIR}/build/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
  if(NOT build_type MATCHES "=Release$")
    message(FATAL_ERROR "a build without a build type got ${build_type}")
  endif()
  file(STRINGS ${WORK_DIR}/build/CMakeCache.txt libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
  string(REGEX REPLACE "^[^=]*=" "" libdir "${libdir}")
  if(STATIC)
    set(names libZEQKel.a libZEQKeld.a)
  else()
    set(names libZEQKel.so.1 libZEQKeld.so.1)
  endif()
  foreach(name ${names})
    if(NOT EXISTS ${root}/usr/${libdir}/${name})
      message(FATAL_ERROR "missing after both installs: /usr/${libdir}/${name}")
    endif()
  endforeach()
  pkgconfig_consumer(${root}/usr/${libdir}/pkgconfig ${WORK_DIR}/consumer-pc)
  cmake_consumer(${root}/usr ${WORK_DIR}/consumer-release Release)
  cmake_consumer(${root}/usr ${WORK_DIR}/consumer-debug Debug)
  if(NOT STATIC)
    needed_libraries(${WORK_DIR}/consumer-release/consumer release_needs)
    needed_libraries(${WORK_DIR}/consumer-debug/consumer debug_needs)
    if(NOT release_needs MATCHES "\\[libZEQKel\\.so\\.1\\]" OR NOT debug_needs MATCHES "\\[libZEQKeld\\.so\\.1\\]")
      message(FATAL_ERROR "each configuration loads its own library: Release ${release_needs}, Debug ${debug_needs}")
    endif()
  endif()

elseif(MODE STREQUAL "package")
  # The packages as a release makes them: the library alone, Release with
  # debug information, for /usr (the release preset), with this compiler but
  # not the tested build's flags (a 32-bit or sanitized build is not shipped);
  # the consumers are built like the packages.
  set(CXX_FLAGS "")
  set(LINKER_FLAGS "")
  set(common_flags -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  set(build ${WORK_DIR}/build)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} ${common_flags}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DCMAKE_INSTALL_PREFIX=/usr
      -DZEQKEL_BUILD_TESTS=OFF -DZEQKEL_BUILD_DOCS=OFF ${library_type_flag})
  run(${CMAKE_COMMAND} --build ${build} --target package)
  file(STRINGS ${build}/CMakeCache.txt libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
  string(REGEX REPLACE "^[^=]*=" "" libdir "${libdir}")
  if(NOT libdir MATCHES "^lib/.+-linux-gnu")
    message(FATAL_ERROR "the packaging build's library directory is ${libdir}, not the multiarch one")
  endif()
  file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(ZEQKel VERSION")
  string(REGEX MATCH "VERSION ([0-9.]+)" _ "${project_line}")
  set(version ${CMAKE_MATCH_1}-1)

  # Which packages, and what each control file says.
  if(STATIC)
    set(packages libzeqkel-dev)
  else()
    set(packages libzeqkel1 libzeqkel-dev libzeqkel1-dbgsym)
  endif()
  set(deb_files)
  foreach(package ${packages})
    file(GLOB deb_file ${build}/${package}_${version}_*.deb ${build}/${package}_${version}_*.ddeb)
    if(NOT deb_file)
      message(FATAL_ERROR "no package ${package} ${version} in ${build}")
    endif()
    list(APPEND deb_files ${deb_file})
    set(deb_${package} ${deb_file})
    run(dpkg-deb --field ${deb_file} Multi-Arch)
    if(NOT last_output MATCHES "^same")
      message(FATAL_ERROR "${package} is not Multi-Arch: same")
    endif()
  endforeach()
  run(dpkg-deb --field ${deb_libzeqkel-dev} Depends)
  string(STRIP "${last_output}" dev_depends)
  if(STATIC AND NOT dev_depends STREQUAL "")
    message(FATAL_ERROR "the static library's libzeqkel-dev depends on: ${dev_depends}")
  elseif(NOT STATIC AND NOT dev_depends STREQUAL "libzeqkel1 (= ${version})")
    message(FATAL_ERROR "libzeqkel-dev depends on '${dev_depends}', not on libzeqkel1 (= ${version})")
  endif()

  # Lintian, every tag but the informational ones counts.
  find_program(LINTIAN lintian)
  if(LINTIAN)
    execute_process(COMMAND ${LINTIAN} -I -E --pedantic ${deb_files}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    message(STATUS "lintian:\n${out}")
    if(NOT result EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
      message(FATAL_ERROR "lintian (${result}) finds errors or warnings:\n${out}${err}")
    endif()
  endif()

  # All packages unpacked into one scratch root, as installed together.
  set(root ${WORK_DIR}/deb-root)
  foreach(deb_file ${deb_files})
    run(dpkg-deb -x ${deb_file} ${root})
  endforeach()
  if(NOT EXISTS ${root}/usr/include/ZEQKel/ZEQKel.h)
    message(FATAL_ERROR "the packages have no /usr/include/ZEQKel/ZEQKel.h")
  endif()
  if(NOT STATIC)
    # The runtime package: the library alone, stripped, its debug information
    # under its build id in the debug package.
    run(dpkg-deb --contents ${deb_libzeqkel1})
    string(REGEX MATCHALL "\\./[^ \n]*[^/ \n]( -> [^\n]*)?\n" entries "${last_output}")
    foreach(entry ${entries})
      if(NOT entry MATCHES "^\\./usr/(${libdir}/libZEQKel\\.so\\.1[.0-9]*|share/doc/libzeqkel1/(copyright|changelog\\.Debian\\.gz))( |\n)")
        message(FATAL_ERROR "libzeqkel1 holds more than the library: ${entry}")
      endif()
    endforeach()
    file(GLOB library ${root}/usr/${libdir}/libZEQKel.so.1.*)
    run(readelf -S -n ${library})
    if(last_output MATCHES "\\.debug_info" OR NOT last_output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "the shipped library keeps its debug information or has no build id")
    endif()
    set(debug_file ${root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    run(readelf -S ${debug_file})
    if(NOT last_output MATCHES "\\.debug_info")
      message(FATAL_ERROR "${debug_file} holds no debug information")
    endif()
    run(readelf -d -l ${library})
    if(NOT last_output MATCHES "GNU_RELRO" OR NOT last_output MATCHES "BIND_NOW")
      message(FATAL_ERROR "the library is not linked with -z relro -z now")
    endif()
  endif()
  find_pc_dir(${root}/usr pc_dir)
  if(NOT pc_dir STREQUAL "${root}/usr/${libdir}/pkgconfig")
    message(FATAL_ERROR "ZEQKel.pc is in ${pc_dir}, not in the multiarch directory")
  endif()
  pkgconfig_consumer(${pc_dir} ${WORK_DIR}/consumer-deb-pc)
  cmake_consumer(${root}/usr ${WORK_DIR}/consumer-deb Release)

  if(NOT STATIC)
    # A program built against the packages depends on the runtime package at
    # this release or later, through its shlibs file.
    set(lib_tree ${WORK_DIR}/shlibs/libzeqkel1)
    file(MAKE_DIRECTORY ${lib_tree})
    run(dpkg-deb -x ${deb_libzeqkel1} ${lib_tree})
    run(dpkg-deb -e ${deb_libzeqkel1} ${lib_tree}/DEBIAN)
    file(WRITE ${WORK_DIR}/shlibs/debian/control "Source: consumer\n\nPackage: consumer\nArchitecture: any\n")
    run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/shlibs dpkg-shlibdeps -S${lib_tree}
        -l${lib_tree}/usr/${libdir} -O ${WORK_DIR}/consumer-deb/consumer)
    string(REGEX MATCH "libzeqkel1 \\(>= ([0-9.]+)\\)" _ "${last_output}")
    if(NOT "${CMAKE_MATCH_1}-1" STREQUAL "${version}")
      message(FATAL_ERROR "a consumer's dependencies do not name libzeqkel1 (>= ${version}): ${last_output}")
    endif()
  endif()

  file(GLOB tgz ${build}/*.tar.gz)
  if(NOT tgz)
    message(FATAL_ERROR "cpack made no .tar.gz")
  endif()
  file(MAKE_DIRECTORY ${WORK_DIR}/tgz-root)
  run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/tgz-root ${CMAKE_COMMAND} -E tar xzf ${tgz})
  file(GLOB tgz_top ${WORK_DIR}/tgz-root/*)
  find_pc_dir(${tgz_top} pc_dir)
  pkgconfig_consumer(${pc_dir} ${WORK_DIR}/consumer-tgz-pc)
  cmake_consumer(${tgz_top} ${WORK_DIR}/consumer-tgz Release)
  if(NOT LINTIAN)
    message(STATUS "packaging package: lintian missing, the packages were not checked with it")
    return()
  endif()

elseif(MODE STREQUAL "subdirectory" OR MODE STREQUAL "fetchcontent")
  set(build ${WORK_DIR}/build)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/packaging/subproject -B ${build} ${common_flags}
      -DZEQKEL_CONSUME=${MODE} -DZEQKEL_SOURCE=${SOURCE_DIR}
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
      ${library_type_flag})
  run(${CMAKE_COMMAND} --build ${build})
  expect_consumer_ok(${build}/consumer)
  # Built: the library's own translation units and the consumer's, no more.
  file(GLOB library_sources ${SOURCE_DIR}/ZEQKel/Source/local/code/*.cpp)
  file(GLOB_RECURSE objects ${build}/*.o)
  list(LENGTH library_sources source_count)
  list(LENGTH objects object_count)
  math(EXPR expected "${source_count} + 1")
  if(NOT object_count EQUAL expected)
    message(FATAL_ERROR "built ${object_count} objects, expected ${expected}: ${objects}")
  endif()
  run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/parent-prefix)
  file(GLOB_RECURSE installed ${WORK_DIR}/parent-prefix/*)
  if(installed)
    message(FATAL_ERROR "the parent's install installed the library: ${installed}")
  endif()

else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
message(STATUS "packaging ${MODE} ok")
