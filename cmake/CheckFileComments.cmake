# Run by the target docs: Doxygen shows (and checks) the free functions,
# macros and variables of a header only when the header itself is documented,
# so every public header must have a `\file` comment.
#   cmake -DHEADERS=<header;...> -P CheckFileComments.cmake
set(undocumented)
foreach(header ${HEADERS})
  file(STRINGS ${header} file_comment REGEX "^ *(///|//!|/\\*\\*|/\\*!|\\*) *[\\\\@]file[ \t]")
  if(NOT file_comment)
    list(APPEND undocumented ${header})
  endif()
endforeach()
if(undocumented)
  list(JOIN undocumented "\n  " undocumented)
  message(FATAL_ERROR "public headers without a \\file comment:\n  ${undocumented}")
endif()
