# Shared by abi-baseline.sh and abi-check.sh: how the interface is recorded.
#
# abidw reads the library's debug information and keeps the types of the
# public headers only (the include directories given); paths and source
# locations are left out (the translation units are named relative to the
# source tree) and type ids are content hashes, so the record depends on the
# interface alone.
abi_dump() { # <library> <output> <include dir>...
  local library=$1 output=$2 source_root
  shift 2
  source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local headers=()
  for dir in "$@"; do headers+=(--headers-dir "$dir"); done
  abidw "${headers[@]}" --drop-private-types --no-corpus-path --no-comp-dir-path \
        --no-show-locs --type-id-style hash --out-file "$output.full" "$library"
  sed "s|path='$source_root/|path='|" "$output.full" >"$output"
  rm -f "$output.full"
}

# The version in ZEQKelVersion.h below one of the include directories.
abi_header_version() { # <include dir>...
  local dir
  for dir in "$@"; do
    if [ -f "$dir/ZEQKelVersion.h" ]; then
      sed -n 's/^#define ZEQKEL_VERSION "\(.*\)"$/\1/p' "$dir/ZEQKelVersion.h"
      return
    fi
  done
}

abi_soname() { # <library>
  readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p'
}

# The layouts of the header-only class templates: tools/abi-templates.cpp
# compiled against the given include directories into a small shared library
# whose exported functions take the templates' instances. Debug information
# for every type it sees, complete classes included, so that abidw has each
# layout whole; the library's own symbols stay undefined (it is only read).
abi_build_templates() { # <c++ compiler> <output> <include dir>...
  local compiler=$1 output=$2 source_root
  shift 2
  source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local includes=() debug_flags=(-fno-eliminate-unused-debug-types)
  for dir in "$@"; do includes+=("-I$dir"); done
  case "$("$compiler" --version)" in
    *clang*) debug_flags+=(-fstandalone-debug) ;;
    *) debug_flags+=(-femit-class-debug-always) ;;
  esac
  "$compiler" -std=c++17 -g -O0 "${debug_flags[@]}" -fPIC -shared -fvisibility=hidden \
    -Wl,-soname,libZEQKelTemplates.so "${includes[@]}" -o "$output" "$source_root/tools/abi-templates.cpp"
}
