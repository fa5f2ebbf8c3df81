#!/usr/bin/env bash
# Compares the built shared library's interface, and the layouts of the
# header-only class templates (tools/abi-templates.cpp, built here against the
# given headers), with the release baseline in abi/, and holds the version to
# the policy:
#   - an incompatible change (a removed or changed function or variable, a
#     changed type of the interface, another SONAME) needs a new major version,
#     which comes with a new SONAME and a new baseline (tools/abi-baseline.sh);
#   - a compatible addition needs a higher minor version than the baseline's;
#   - the major version and the SONAME are always the baseline's.
#
#   tools/abi-check.sh <library> <include dir>...
#
# The baseline is read from abi/ (or from ZEQKEL_ABI_DIR); the templates are
# compiled with $CXX (default g++), the compiler of the baseline. Exit 0 when
# the policy holds, 1 when not, 77 when abigail-tools is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tools/abi-common.sh"

library=$1
shift
abi_dir="${ZEQKEL_ABI_DIR:-$root/abi}"
baseline="$abi_dir/ZEQKel.abi"
templates_baseline="$abi_dir/ZEQKelTemplates.abi"
if ! command -v abidw >/dev/null || ! command -v abidiff >/dev/null; then
  echo "abidw/abidiff are missing (Debian: abigail-tools): not checked"
  exit 77
fi
[ -f "$baseline" ] && [ -f "$templates_baseline" ] && [ -f "$abi_dir/VERSION" ] ||
  { echo "no baseline in $abi_dir (ZEQKel.abi, ZEQKelTemplates.abi, VERSION)" >&2; exit 1; }

read_field() { sed -n "s/^$1 //p" "$abi_dir/VERSION"; }
base_version=$(read_field version)
base_soname=$(read_field soname)
version=$(abi_header_version "$@")
soname=$(abi_soname "$library")
IFS=. read -r base_major base_minor _ <<<"$base_version"
IFS=. read -r major minor _ <<<"$version"
echo "library $soname $version, baseline $base_soname $base_version"

fail() {
  echo "ABI policy: $*" >&2
  echo "(see the README's ABI policy; tools/abi-baseline.sh writes a new baseline)" >&2
  exit 1
}

# A new major version comes with its own baseline, in the same change.
[ "$major" = "$base_major" ] ||
  fail "the major version is $major but the baseline's is $base_major: write the baseline of the new major version"
# The Debug library's name carries a postfix; the version number is what counts.
[ "${soname/ZEQKeld.so/ZEQKel.so}" = "$base_soname" ] ||
  fail "the SONAME is $soname, the baseline's $base_soname"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
abi_dump "$library" "$work/current.abi" "$@"
abi_build_templates "${CXX:-g++}" "$work/libZEQKelTemplates.so" "$@"
abi_dump "$work/libZEQKelTemplates.so" "$work/templates.abi" "$@"

# abidiff counts in its summaries what was removed, changed and added;
# a change of a type the interface uses shows as changed functions.
count() { # <report> <summary kind> <Removed|Changed|Added>
  sed -n "s/^$2 changes summary: \(.*\)/\1/p" "$1" |
    sed -n "s/.*\b\([0-9][0-9]*\) $3.*/\1/p" | head -1
}
incompatible=0
added=0
unclassified=0
compare() { # <what> <baseline> <current>
  local report="$work/$1.report" status=0 removed_count changed_count added_count kind found=0
  echo "--- $1"
  abidiff --no-show-locs "$2" "$3" >"$report" || status=$?
  cat "$report"
  if (( status & 3 )); then
    fail "abidiff could not compare $1 (exit $status)"
  fi
  (( status & 8 )) && incompatible=1
  for kind in Functions Variables "Function symbols" "Variable symbols"; do
    removed_count=$(count "$report" "$kind" Removed); changed_count=$(count "$report" "$kind" Changed)
    added_count=$(count "$report" "$kind" Added)
    (( ${removed_count:-0} + ${changed_count:-0} > 0 )) && incompatible=1
    found=$(( found + ${added_count:-0} ))
  done
  grep -q "SONAME changed" "$report" && incompatible=1
  (( status != 0 )) && (( found == 0 )) && unclassified=$status
  added=$(( added + found ))
  return 0
}
compare library "$baseline" "$work/current.abi"
compare templates "$templates_baseline" "$work/templates.abi"

if (( incompatible )); then
  fail "incompatible change against $base_version: raise the major version (and with it the SONAME) and write its baseline"
fi
if (( added > 0 )) && (( minor <= base_minor )); then
  fail "$added compatible additions against $base_version: raise the minor version above $base_minor"
fi
if (( unclassified != 0 )) && (( added == 0 )); then
  fail "abidiff reports a change (exit $unclassified) that is neither an addition nor classified"
fi
echo "ABI policy holds: $( ((added)) && echo "$added additions, minor version raised" || echo "no change")"
