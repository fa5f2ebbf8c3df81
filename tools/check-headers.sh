#!/usr/bin/env bash
# Compiles every public header alone, and ZEQKel.h with the README's example
# class, as a consumer would: strict warnings as errors (and every override
# marked as one), C++17, 20 and 23, with each of g++ and clang++ that is
# installed. Syntax only, in parallel.
#
#   tools/check-headers.sh <include dir>... [-- <README.md>]
#
# Without arguments: the source tree's headers, those the default preset's
# build generated (build/default/generated/include) and the README.
#
# Prints one line per failing compile (and its diagnostics), exits 1 if any.
set -euo pipefail

include_dirs=()
readme=""
while [ $# -gt 0 ]; do
  case "$1" in
    --) readme="${2:-}"; break ;;
    *) include_dirs+=("$1") ;;
  esac
  shift
done
if [ ${#include_dirs[@]} -eq 0 ]; then
  root="$(cd "$(dirname "$0")/.." && pwd)"
  include_dirs=("$root/ZEQKel/include" "$root/build/default/generated/include")
  readme="$root/README.md"
  if [ ! -f "$root/build/default/generated/include/ZEQKelVersion.h" ]; then
    echo "no generated headers: run cmake --preset default first" >&2
    exit 2
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One translation unit per header, one for everything at once, and one with
# the README's example class (from "class Part" to its registration line).
for dir in "${include_dirs[@]}"; do
  for header in "$dir"/*.h; do
    printf '#include "%s"\n' "$(basename "$header")" >"$work/alone_$(basename "$header" .h).cpp"
  done
done
printf '#include "ZEQKel.h"\n#include "ZEQKelVersion.h"\nint main() { return ZEQKelVersionMajor() == ZEQKEL_VERSION_MAJOR ? 0 : 1; }\n' \
  >"$work/consumer.cpp"
if [ -n "$readme" ]; then
  {
    printf '#include "ZEQKel.h"\n'
    sed -n '/^    class Part /,/ZEQKEL_REGISTER_CLASS(Part/p' "$readme" | sed 's/^    //'
  } >"$work/readme_example.cpp"
  if ! grep -q 'ZEQKEL_REGISTER_CLASS(Part' "$work/readme_example.cpp"; then
    echo "FAIL: no example class Part found in $readme" >&2
    exit 1
  fi
fi

flags=(-fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
       -Wold-style-cast -Wnon-virtual-dtor -Wzero-as-null-pointer-constant -Werror
       -Wsuggest-override)
for dir in "${include_dirs[@]}"; do flags+=("-I$dir"); done

compilers=()
for compiler in g++ clang++; do
  if command -v "$compiler" >/dev/null; then
    compilers+=("$compiler")
  else
    echo "note: $compiler is not installed, not checked"
  fi
done

# shellcheck source=tools/standard-flag.sh
source "$(dirname "$0")/standard-flag.sh"

jobs="$work/jobs"
: >"$jobs"
for compiler in "${compilers[@]}"; do
  for year in 17 20 23; do
    standard=$(standard_flag "$compiler" "$year")
    for source in "$work"/*.cpp; do
      printf '%s\t%s\t%s\n' "$compiler" "$standard" "$source" >>"$jobs"
    done
  done
done

export work
check_one() {
  local compiler=$1 standard=$2 source=$3 log
  shift 3
  log="$work/$(basename "$source" .cpp).$compiler.$standard.log"
  # Clang also names a destructor that overrides without saying so.
  case "$compiler" in clang*) set -- "$@" -Wsuggest-destructor-override ;; esac
  if ! "$compiler" -std="$standard" "$@" "$source" >"$log" 2>&1; then
    { echo "FAIL $compiler -std=$standard $(basename "$source" .cpp | sed 's/^alone_//')"; cat "$log"; } >"$log.failed"
  fi
}
export -f check_one

tr '\t' '\n' <"$jobs" | xargs -d '\n' -n 3 -P "$(nproc)" \
  bash -c 'check_one "$@" '"$(printf '%q ' "${flags[@]}")" _
checked=$(wc -l <"$jobs")
failed=$(find "$work" -name '*.failed' | sort)
if [ -n "$failed" ]; then
  # shellcheck disable=SC2086
  cat $failed
  echo "$(echo "$failed" | wc -l) of $checked header compiles failed"
  exit 1
fi
echo "$checked header compiles clean"
