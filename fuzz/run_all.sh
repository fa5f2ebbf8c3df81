#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs each of them for a bounded
# time, several at once, starting from its seed corpus in fuzz/corpus/<name>/.
# Fails when any target finds a crash, a leak, undefined behaviour or a failed
# check; the input that did it is kept as build/fuzz/runs/<name>/crash-*.
#
#   fuzz/run_all.sh [seconds per target]     (default 30)
#   ZEQKEL_FUZZ_JOBS=n                        parallel runs (default: cores)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
jobs=${ZEQKEL_FUZZ_JOBS:-$(nproc)}
build=build/fuzz
runs=$build/runs

mkdir -p build
if ! cmake --workflow --preset fuzz >"$build.log" 2>&1; then
  cat "$build.log"
  echo "fuzz: the build failed" >&2
  exit 1
fi

# One target: new inputs go to a scratch corpus in the build tree, so the seed
# corpus in the repository changes only by hand. The library's standard
# output (assertion reports, message displays) is closed: -close_fd_mask=1.
run_one() {
  local name=$1 seconds=$2 build=$3 runs=$4
  local dir=$runs/$name
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  if "$build/fuzz/zeqkel_fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$dir/" \
      "$dir/corpus" "fuzz/corpus/$name" >"$dir/log" 2>&1; then
    local executed
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
    echo "fuzz $name: ok, ${executed:-?} inputs in ${seconds} s"
  else
    echo "fuzz $name: FAILED (log: $dir/log)"
    grep -E "ERROR|SUMMARY|check failed|#[0-9]+ 0x" "$dir/log" | head -40 || true
    for crash in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
      [ -e "$crash" ] || continue
      echo "input $crash:"
      od -A d -c "$crash" | head -20
    done
    return 1
  fi
}
export -f run_one

names=()
for source in fuzz/*.cpp; do
  names+=("$(basename "$source" .cpp)")
done
if ! printf '%s\n' "${names[@]}" |
    xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$runs"; then
  echo "fuzz: a target failed" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} targets passed, ${seconds} s each"
