#!/usr/bin/env bash
# The interface check against small libraries of known differences: each case
# builds a library with a SONAME and a header version, compares it with the
# baseline of the first one, and expects the check's verdict. Then the
# library's own headers with a data member added to each family of class
# templates: the check must fail on each.
#
#   tests/packaging/abi_policy.sh <c++ compiler> <generated include dir>
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/tools/abi-common.sh"
compiler=${1:-g++}
generated=${2:-$root/build/default/generated/include}
export CXX=$compiler
command -v abidw >/dev/null && command -v abidiff >/dev/null || { echo "no abigail-tools"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build <name> <version> <soname major> <declarations...>: a library whose
# header declares (and whose source defines) the given functions after the
# record type $record, and whose ZEQKelVersion.h names the version.
build() {
  local name=$1 version=$2 major=$3
  shift 3
  mkdir -p "$work/$name/include"
  printf '#define ZEQKEL_VERSION "%s"\n' "$version" >"$work/$name/include/ZEQKelVersion.h"
  echo "$record" >"$work/$name/include/api.h"
  : >"$work/$name/api.cpp"
  echo '#include "api.h"' >>"$work/$name/api.cpp"
  for declaration in "$@"; do
    echo "__attribute__((visibility(\"default\"))) $declaration;" >>"$work/$name/include/api.h"
    echo "$declaration { return 0; }" >>"$work/$name/api.cpp"
  done
  "$compiler" -std=c++17 -g -O1 -fPIC -shared -fvisibility=hidden -I"$work/$name/include" \
    -Wl,-soname,libZEQKel.so."$major" -o "$work/$name/libZEQKel.so" "$work/$name/api.cpp"
}

record='struct ZEQKelRecord { int a; };'
build base 1.0.0 1 "int ZEQKelOne()" "int ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)"
# The library's headers come after each case's own: the case's version
# header is the one read, and the templates are the library's.
headers=("$root/ZEQKel/include" "$generated")
mkdir -p "$work/abi"
abi_dump "$work/base/libZEQKel.so" "$work/abi/ZEQKel.abi" "$work/base/include"
abi_build_templates "$compiler" "$work/abi/libZEQKelTemplates.so" "$work/base/include" "${headers[@]}"
abi_dump "$work/abi/libZEQKelTemplates.so" "$work/abi/ZEQKelTemplates.abi" "$work/base/include" "${headers[@]}"
printf 'version 1.0.0\nsoname libZEQKel.so.1\n' >"$work/abi/VERSION"

failures=0
# expect <pass|fail> <name> <why> [<library> <headers...>]: the check of
# library <name> (or of the given library with the given headers).
expect() {
  local verdict=pass library="$work/$2/libZEQKel.so" case_headers=("$work/$2/include" "${headers[@]}")
  if [ $# -gt 3 ]; then
    library=$4
    case_headers=("${@:5}")
  fi
  ZEQKEL_ABI_DIR="$work/abi" "$root/tools/abi-check.sh" "$library" "${case_headers[@]}" \
    >"$work/$2.log" 2>&1 || verdict=fail
  if [ "$verdict" != "$1" ]; then
    echo "FAIL: $3: expected $1, the check said $verdict"
    cat "$work/$2.log"
    failures=$((failures + 1))
  else
    echo "ok: $3 ($verdict: $(grep -m1 '^ABI policy' "$work/$2.log" || echo holds))"
  fi
}

build same 1.0.1 1 "int ZEQKelOne()" "int ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)"
expect pass same "the same interface, a new patch version"
build added_same_minor 1.0.1 1 "int ZEQKelOne()" "int ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)" "int ZEQKelThree()"
expect fail added_same_minor "an addition without a new minor version"
build added 1.1.0 1 "int ZEQKelOne()" "int ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)" "int ZEQKelThree()"
expect pass added "an addition with a new minor version"
build removed 1.1.0 1 "int ZEQKelOne()" "int ZEQKelRead(const ZEQKelRecord*)"
expect fail removed "a removed function"
build changed 1.1.0 1 "int ZEQKelOne()" "long ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)"
expect fail changed "a function whose result type changed (same symbol)"
record='struct ZEQKelRecord { int a; int b; };'
build grown 1.1.0 1 "int ZEQKelOne()" "int ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)"
expect fail grown "a record of the interface that grew a member"
record='struct ZEQKelRecord { int a; };'
build new_major 2.0.0 2 "int ZEQKelOne()"
expect fail new_major "a new major version without its baseline"
build other_soname 1.1.0 2 "int ZEQKelOne()" "int ZEQKelTwo(int)" "int ZEQKelRead(const ZEQKelRecord*)"
expect fail other_soname "another SONAME in the same major version"

# A data member added first in the body of each family's class template, in
# a copy of the headers: the hashed containers, the trees, the typed vector,
# the fixed arrays.
grow_template() { # <name> <header> <class head pattern>
  local name=$1
  mkdir -p "$work/$name"
  cp -r "$root/ZEQKel/include" "$work/$name/include"
  awk -v head="$3" '
    grown == 0 && $0 ~ head { seen = 1 }
    seen && /^\{/ { print; print "    int mAddedForTheCheck = 0;"; seen = 0; grown = 1; next }
    { print }
    END { if (!grown) exit 1 }' "$root/ZEQKel/include/$2" >"$work/$name/include/$2" ||
    { echo "FAIL: no class matching '$3' in $2"; failures=$((failures + 1)); return 1; }
  expect fail "$name" "a data member added to $4" "$work/base/libZEQKel.so" \
    "$work/base/include" "$work/$name/include" "$generated"
}
grow_template hashed ZEQKelHashMap.h '^class ZEQKelHashedContainer( |$)' "the hashed containers' template" || true
grow_template tree ZEQKelRedBlackTree.h '^class ZEQKelRedBlackTree( |$)' "the red-black tree template" || true
grow_template vector ZEQKelVector.h '^template <typename T> class ZEQKelVector( |$)' "the typed vector" || true
grow_template fixed_array ZEQKel3DVector.h 'class ZEQKEL_EXPORT ZEQKelFixedArray( |$)' "the fixed arrays' template" || true

exit $((failures > 0))
