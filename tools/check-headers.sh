#!/usr/bin/env bash
# Compiles every public header alone (as the only line of its translation
# unit, so a header that relies on another one for an include fails), and
# ZEQKel.h with the README's example class, as a consumer would: strict
# warnings as errors (and every override marked as one), C++17, 20 and 23,
# with each of g++ and clang++ that is installed, and with clang++ once more
# against libc++ where it is installed (the standard headers include each
# other differently there). Syntax only, in parallel. Where
# include-what-you-use is installed, it then names any include a header
# lacks (a header that compiles only because another one brought in what it
# uses).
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
# clang++ with libc++ is named clang++@libc++ below.
if command -v clang++ >/dev/null; then
  if echo '#include <string_view>' | clang++ -stdlib=libc++ -std=c++17 -fsyntax-only -x c++ - >/dev/null 2>&1; then
    compilers+=("clang++@libc++")
  else
    echo "note: libc++ is not installed (Debian: libc++-dev), not checked"
  fi
fi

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
  case "$compiler" in *@libc++) set -- "$@" -stdlib=libc++ ;; esac
  if ! "${compiler%@*}" -std="$standard" "$@" "$source" >"$log" 2>&1; then
    { echo "FAIL $compiler -std=$standard $(basename "$source" .cpp | sed 's/^alone_//')"; cat "$log"; } >"$log.failed"
  fi
}
export -f check_one

tr '\t' '\n' <"$jobs" | xargs -d '\n' -n 3 -P "$(nproc)" \
  bash -c 'check_one "$@" '"$(printf '%q ' "${flags[@]}")" _
checked=$(wc -l <"$jobs")

# include-what-you-use over each header alone; the export marker's generated
# half is reached through ZEQKelExport.h.
iwyu_check() { # <source> <include flags...>
  local source=$1 name log report
  shift
  # Named as the header is, include-what-you-use reports on the header too.
  name=$(basename "$source" .cpp | sed 's/^alone_//')
  mkdir -p "$work/iwyu"
  cp "$source" "$work/iwyu/$name.cpp"
  log="$work/$name.iwyu.log"
  include-what-you-use -std=c++17 -Xiwyu --no_fwd_decls -Xiwyu --mapping_file="$work/iwyu.imp" \
    "$@" "$work/iwyu/$name.cpp" >"$log" 2>&1 || true
  # The report's additions, up to its removals (which are left to judgement).
  report=$(sed -n '/should add these lines:/,/should remove these lines:/p' "$log" | grep -B1 '^#include' || true)
  if [ -n "$report" ]; then
    printf 'FAIL include-what-you-use %s\n%s\n' "$name" "$report" >"$log.failed"
  fi
}
if command -v include-what-you-use >/dev/null; then
  # The generated export header comes through its public wrapper; and this
  # version of the tool maps std::in_place to an internal header of
  # libstdc++, where <utility> is the standard one, and the character traits
  # that std::string_view's own members use to <string>, where <string_view>
  # declares them too.
  cat >"$work/iwyu.imp" <<'MAPPING'
[ { "include": ["\"ZEQKelExportGenerated.h\"", "private", "\"ZEQKelExport.h\"", "public"] },
  { "include": ["<bits/utility.h>", "private", "<utility>", "public"] },
  { "symbol": ["std::char_traits", "private", "<string_view>", "public"] } ]
MAPPING
  export -f iwyu_check
  include_flags=()
  for dir in "${include_dirs[@]}"; do include_flags+=("-I$dir"); done
  find "$work" -name 'alone_*.cpp' -print0 |
    xargs -0 -I{} -P "$(nproc)" bash -c 'iwyu_check "$@"' _ {} "${include_flags[@]}"
  checked=$((checked + $(find "$work" -name 'alone_*.cpp' | wc -l)))
else
  echo "note: include-what-you-use is not installed (Debian: iwyu), not checked"
fi
failed=$(find "$work" -name '*.failed' | sort)
if [ -n "$failed" ]; then
  # shellcheck disable=SC2086
  cat $failed
  echo "$(echo "$failed" | wc -l) of $checked header compiles failed"
  exit 1
fi
echo "$checked header compiles clean"
