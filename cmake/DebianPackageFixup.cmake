# Run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS): completes the
# Debian packages with what CPack's generator cannot write or writes wrongly.
#
#  - Multi-Arch: same on every package, when the library directory is the
#    multiarch one: the library, its link and its CMake and pkg-config files
#    lie there, and what lies elsewhere (headers, usr/share/doc) is the same
#    on every architecture, so the packages of several architectures can be
#    installed side by side.
#  - The ldconfig trigger (the package's triggers file) in place of the
#    postinst and postrm that CPack writes to call ldconfig, which Debian
#    forbids.
#  - The shipped library without its .comment section (the compiler's
#    version strings), as Debian strips it.
#  - The debug package: its files not executable, its md5sums naming the files
#    (CPack writes its own build paths there), and its documentation that of
#    the library it belongs to (usr/share/doc/<package>-dbgsym a link).
#
# Each package is unpacked with dpkg-deb -R and built again.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT CPACK_ZEQKEL_DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb is needed to complete the Debian packages")
endif()

set(packages ${CPACK_PACKAGE_FILES})
# The debug packages sit beside the others; CPack does not list them.
foreach(package ${CPACK_PACKAGE_FILES})
  get_filename_component(dir ${package} DIRECTORY)
  file(GLOB debug_packages ${dir}/*.ddeb)
  list(APPEND packages ${debug_packages})
endforeach()
list(REMOVE_DUPLICATES packages)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}${err}")
  endif()
endfunction()

foreach(package ${packages})
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  run(${CPACK_ZEQKEL_DPKG_DEB} --raw-extract ${package} ${tree})

  file(READ ${tree}/DEBIAN/control control)
  if(CPACK_ZEQKEL_MULTI_ARCH AND NOT control MATCHES "(^|\n)Multi-Arch:")
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control "${control}")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${control}")
  string(REGEX MATCH "(^|\n)Package: ([^\n]*)" name_line "${control}")
  set(name ${CMAKE_MATCH_2})

  if(name MATCHES "^(.*)-dbgsym$")
    file(GLOB_RECURSE debug_files ${tree}/usr/lib/debug/*)
    foreach(debug_file ${debug_files})
      file(CHMOD ${debug_file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${CMAKE_MATCH_1} ${tree}/usr/share/doc/${name} SYMBOLIC)
  else()
    file(GLOB_RECURSE libraries ${tree}/usr/lib/*.so.*)
    foreach(library ${libraries})
      if(NOT IS_SYMLINK ${library})
        run(${CPACK_ZEQKEL_OBJCOPY} --remove-section=.comment ${library})
      endif()
    endforeach()
  endif()

  # The regular files' checksums, as dpkg lists them.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(SORT files)
  set(md5sums "")
  foreach(file ${files})
    if(NOT file MATCHES "^DEBIAN/" AND NOT IS_SYMLINK ${tree}/${file})
      file(MD5 ${tree}/${file} sum)
      string(APPEND md5sums "${sum}  ${file}\n")
    endif()
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")

  if(EXISTS ${tree}/DEBIAN/triggers)
    foreach(script postinst postrm)
      if(EXISTS ${tree}/DEBIAN/${script})
        file(READ ${tree}/DEBIAN/${script} text)
        string(REGEX REPLACE "#[^\n]*|set -e|if \\[[^\n]*\\]; then|fi|ldconfig|[ \t\n]" "" rest "${text}")
        if(NOT rest STREQUAL "")
          message(FATAL_ERROR "${script} of ${package} does more than call ldconfig:\n${text}")
        endif()
        file(REMOVE ${tree}/DEBIAN/${script})
      endif()
    endforeach()
  endif()

  file(REMOVE ${package})
  run(${CPACK_ZEQKEL_DPKG_DEB} --root-owner-group --build ${tree} ${package})
  file(REMOVE_RECURSE ${tree})
endforeach()
