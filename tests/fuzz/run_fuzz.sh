#!/bin/sh
# Runs the stored-layout reader's fuzzer for a bounded time on a fresh copy of
# its seeds (the five generated layouts and the kept regression inputs).
# Fails when the fuzzer finds a crash, a leak or a broken promise; the input
# that did it is kept in BUILD_DIR/tests/fuzz/findings.
#
#   tests/fuzz/run_fuzz.sh BUILD_DIR [SECONDS]
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$build/tests/fuzz/layout_reader_fuzz
seeds=$build/tests/fuzz/seeds
findings=$build/tests/fuzz/findings

if [ ! -x "$fuzzer" ] || [ ! -d "$seeds" ]; then
  echo "run_fuzz.sh: no fuzzer in $build (configure and build the fuzz preset first)" >&2
  exit 2
fi

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT INT TERM
cp "$seeds"/*.bin "$corpus"/
for kept in "$here"/../data/layout_reader/*.bin; do
  [ -e "$kept" ] && cp "$kept" "$corpus"/
done
mkdir -p "$findings"

# Inputs past 32 KiB add nothing but time: every rule is met within Form4's
# 18 KB, and Form3's seed is cut to that length as a truncated layout.
status=0
"$fuzzer" -max_total_time="$seconds" -max_len=32768 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus" || status=$?

if [ "$status" -ne 0 ]; then
  echo "run_fuzz.sh: the fuzzer found a failing input (exit $status); see $findings" >&2
  echo "run_fuzz.sh: once fixed, keep it under tests/data/layout_reader/ as a regression input" >&2
  exit 1
fi
echo "run_fuzz.sh: $seconds s of fuzzing found nothing"
