#!/usr/bin/env bash
# Builds one consumer program of tests/vocabulary as a consumer would, against
# the library's public headers and the built library, and runs it: C++17 and
# C++20, with the build's compiler and with the other of g++ and clang++ when
# it is installed, under -Wall -Wextra -Wpedantic -Werror.
#
#   tools/check-vocabulary.sh <program.cpp> <work dir> <library file>
#       <build compiler> <compile flags> <link flags> <include dir>...
#
# The compile and link flags are the build's own (its sanitizers or -m32), so
# that the program loads alongside the library as built. A sanitized library
# cannot share a process with the other compiler's sanitizer runtime: there the
# other compiler only compiles the program. Exits 1 when any build or run fails.
set -euo pipefail

source=$1 work=$2 library=$3 build_compiler=$4 compile_flags=$5 link_flags=$6
shift 6
include_flags=(-I"$(dirname "$source")")
for dir in "$@"; do include_flags+=("-I$dir"); done
read -r -a build_compile <<<"$compile_flags"
read -r -a build_link <<<"$link_flags"

family() { # <compiler>: gnu or clang
  if "$1" --version 2>/dev/null | grep -qi clang; then echo clang; else echo gnu; fi
}
# shellcheck source=tools/standard-flag.sh
source "$(dirname "$0")/standard-flag.sh"

compilers=("$build_compiler")
case "$(family "$build_compiler")" in gnu) other=clang++ ;; *) other=g++ ;; esac
if command -v "$other" >/dev/null; then
  compilers+=("$other")
else
  echo "note: $other is not installed, not checked"
fi
sanitized=0
case " $compile_flags $link_flags " in *" -fsanitize="*) sanitized=1 ;; esac

mkdir -p "$work"
name=$(basename "$source" .cpp)
library_dir=$(dirname "$library")
strict=(-Wall -Wextra -Wpedantic -Werror)
failures=0
for compiler in "${compilers[@]}"; do
  for year in 17 20; do
    standard=$(standard_flag "$compiler" "$year")
    label="$(basename "$compiler") -std=$standard"
    program="$work/$name.$(basename "$compiler").$year"
    if [ "$compiler" != "$build_compiler" ] && [ "$sanitized" = 1 ]; then
      # Only the compile: no link against the other compiler's sanitizer runtime.
      if ! "$compiler" -std="$standard" "${strict[@]}" "${include_flags[@]}" -c "$source" \
          -o "$program.o" >"$program.log" 2>&1; then
        echo "FAIL compile $label"; cat "$program.log"; failures=$((failures + 1))
      else
        echo "ok   $label (compiled only: the library is sanitized)"
      fi
      continue
    fi
    if ! "$compiler" -std="$standard" "${strict[@]}" "${build_compile[@]}" "${include_flags[@]}" \
        "$source" -o "$program" "$library" -Wl,-rpath,"$library_dir" -lm "${build_link[@]}" \
        >"$program.log" 2>&1; then
      echo "FAIL build $label"; cat "$program.log"; failures=$((failures + 1))
      continue
    fi
    if ! "$program" >"$program.out" 2>&1; then
      echo "FAIL run $label"; cat "$program.out"; failures=$((failures + 1))
      continue
    fi
    echo "ok   $label: $(tail -n 1 "$program.out")"
  done
done
[ "$failures" -eq 0 ]
