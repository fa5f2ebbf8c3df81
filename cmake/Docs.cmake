# The API reference: `cmake --build <dir> --target docs` runs Doxygen over the
# public headers into <dir>/docs/html, with the class tree drawn by Graphviz.
# An undocumented public member is an error (the target fails), and so is a
# public name of the headers that the reference does not show
# (tools/check-reference.py, which reads the headers with libclang's Python
# bindings and Doxygen's XML output).
find_package(Doxygen QUIET OPTIONAL_COMPONENTS dot)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no target docs")
  return()
endif()
if(TARGET Doxygen::dot)
  set(ZEQKEL_DOXYGEN_HAVE_DOT YES)
  get_target_property(ZEQKEL_DOXYGEN_DOT_PATH Doxygen::dot IMPORTED_LOCATION)
  get_filename_component(ZEQKEL_DOXYGEN_DOT_PATH "${ZEQKEL_DOXYGEN_DOT_PATH}" DIRECTORY)
else()
  set(ZEQKEL_DOXYGEN_HAVE_DOT NO)
  set(ZEQKEL_DOXYGEN_DOT_PATH "")
endif()
set(ZEQKEL_DOXYGEN_OUTPUT ${PROJECT_BINARY_DIR}/docs)
# The reference covers what a consumer includes (the export marker's
# generated half is build machinery), with the README and the benchmark
# results it links to as pages of their own.
set(ZEQKEL_DOXYGEN_INPUT "${PROJECT_SOURCE_DIR}/ZEQKel/include ${ZEQKEL_GENERATED_INCLUDE_DIR}/ZEQKelVersion.h ${PROJECT_SOURCE_DIR}/docs/mainpage.md ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/benchmark-results.md")
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${ZEQKEL_DOXYGEN_OUTPUT}/Doxyfile @ONLY)
file(GLOB zeqkel_documented_headers ${PROJECT_SOURCE_DIR}/ZEQKel/include/*.h)
list(APPEND zeqkel_documented_headers ${ZEQKEL_GENERATED_INCLUDE_DIR}/ZEQKelVersion.h)
find_package(Python3 COMPONENTS Interpreter QUIET)
set(zeqkel_reference_check)
if(Python3_Interpreter_FOUND)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c
      "import sys; sys.path.append('/usr/lib/python3/dist-packages'); import clang.cindex as c; c.Index.create()"
    RESULT_VARIABLE zeqkel_have_libclang OUTPUT_QUIET ERROR_QUIET)
  if(zeqkel_have_libclang EQUAL 0)
    set(zeqkel_reference_check COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check-reference.py
      ${ZEQKEL_DOXYGEN_OUTPUT}/xml ${PROJECT_SOURCE_DIR}/ZEQKel/include ${ZEQKEL_GENERATED_INCLUDE_DIR})
  endif()
endif()
if(NOT zeqkel_reference_check)
  message(STATUS "libclang's Python bindings not found (Debian: python3-clang-14): "
    "the target docs does not check the reference's coverage of the headers")
endif()
add_custom_target(docs
  COMMAND ${CMAKE_COMMAND} "-DHEADERS=${zeqkel_documented_headers}"
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/ZEQKel/Source/local/code
    -P ${PROJECT_SOURCE_DIR}/cmake/CheckFileComments.cmake
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEQKEL_DOXYGEN_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${ZEQKEL_DOXYGEN_OUTPUT}/xml
  COMMAND Doxygen::doxygen ${ZEQKEL_DOXYGEN_OUTPUT}/Doxyfile
  ${zeqkel_reference_check}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Building the API reference in ${ZEQKEL_DOXYGEN_OUTPUT}/html"
  VERBATIM)
