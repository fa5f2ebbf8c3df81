# Every file opens with what a reader needs first.
#  - Public headers: a `\file` comment. Doxygen shows (and checks) the free
#    functions, macros and variables of a header only when the header itself
#    is documented.
#  - Library sources (every .cpp in SOURCE_DIR): a design comment as the
#    file's first lines, before any include: what the file holds and how it
#    is built.
#   cmake [-DHEADERS=<header;...>] [-DSOURCE_DIR=<dir>] -P CheckFileComments.cmake
set(failures)
foreach(header ${HEADERS})
  file(STRINGS ${header} file_comment REGEX "^ *(///|//!|/\\*\\*|/\\*!|\\*) *[\\\\@]file[ \t]")
  if(NOT file_comment)
    list(APPEND failures "${header}: no \\file comment")
  endif()
endforeach()
if(SOURCE_DIR)
  file(GLOB sources ${SOURCE_DIR}/*.cpp)
  if(NOT sources)
    list(APPEND failures "${SOURCE_DIR}: no sources")
  endif()
  foreach(source ${sources})
    # The first line is a comment with words in it.
    file(STRINGS ${source} first_line LIMIT_COUNT 1)
    if(NOT first_line MATCHES "^(//|/\\*)+[ \t]*[A-Za-z]")
      list(APPEND failures "${source}: does not open with a design comment")
    endif()
  endforeach()
endif()
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "files without their opening comment:\n  ${failures}")
endif()
