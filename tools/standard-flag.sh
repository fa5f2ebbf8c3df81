# Sourced by the consumer checks: the -std name of a C++ standard that a
# compiler knows, the final one or its draft name (Clang 14 knows C++23 only
# as c++2b).
#
#   standard_flag <compiler> <year>    prints c++<year> or the draft's name
#
# A compiler may be named with a suffix after '@' (clang++@libc++: the same
# compiler with another standard library); the suffix is not part of the command.
standard_flag() {
  local name draft
  case "$2" in 17) draft=c++1z ;; 20) draft=c++2a ;; 23) draft=c++2b ;; esac
  for name in "c++$2" "$draft"; do
    if echo | "${1%@*}" -std="$name" -fsyntax-only -x c++ - >/dev/null 2>&1; then
      echo "$name"
      return
    fi
  done
  echo "c++$2"
}
