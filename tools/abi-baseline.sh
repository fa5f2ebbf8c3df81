#!/usr/bin/env bash
# Writes the interface baseline of the current release into abi/: the record
# of the shared library's interface (abi/ZEQKel.abi), the record of the
# header-only class templates' layouts (abi/ZEQKelTemplates.abi, from
# tools/abi-templates.cpp built with $CXX, default g++) and the version and
# SONAME they belong to (abi/VERSION). Builds the library with the default
# preset (optimised, with debug information) first.
#
#   tools/abi-baseline.sh
#
# Run it for each release (always for one whose major version was raised);
# commit both files with the release. tools/abi-check.sh then holds the next
# changes to the policy against it.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/abi-common.sh

command -v abidw >/dev/null || { echo "abidw is missing (Debian: abigail-tools)" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build --preset default --target ZEQKel
build=build/default
library=$(readlink -f "$build/libZEQKel.so")
version=$(abi_header_version "$build/generated/include")
soname=$(abi_soname "$library")

abi_dump "$library" abi/ZEQKel.abi ZEQKel/include "$build/generated/include"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
abi_build_templates "${CXX:-g++}" "$work/libZEQKelTemplates.so" ZEQKel/include "$build/generated/include"
abi_dump "$work/libZEQKelTemplates.so" abi/ZEQKelTemplates.abi ZEQKel/include "$build/generated/include"
printf 'version %s\nsoname %s\n' "$version" "$soname" >abi/VERSION
echo "baseline of $soname, version $version: abi/ZEQKel.abi, abi/ZEQKelTemplates.abi, abi/VERSION"
