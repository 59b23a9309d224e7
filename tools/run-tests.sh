#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds every configuration and runs every test:
# the unit and offscreen tests, the same tests and the Linux program end to
# end under the sanitizers, a bounded fuzz run, the benchmarks once, the
# Linux program under Xvfb, and Quastrum.exe under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n== %s\n' "$*"; }

step "setup"
tools/setup-debian.sh

step "debug build and tests"
cmake --preset debug
cmake --build --preset debug
ctest --preset debug

step "sanitizer build (ASan, UBSan): the tests, and the Linux program under Xvfb"
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
tests/qt/run_xvfb_e2e.sh --draw-seconds 5 build/sanitize

step "fuzzing the stored-layout reader"
cmake --preset fuzz
cmake --build --preset fuzz
tests/fuzz/run_fuzz.sh build/fuzz 60

step "benchmarks, built and run once"
cmake --preset bench
cmake --build --preset bench
build/bench/tests/bench/core_bench --benchmark_min_time=0.05

step "the Linux program under Xvfb"
tests/qt/run_xvfb_e2e.sh build/debug

step "Quastrum.exe: cross build, file checks, and a run under Wine"
cmake --preset win32
cmake --build --preset win32
/usr/bin/python3 tests/win32/check_pe.py build/win32/app/Quastrum.exe
tests/win32/run_wine_e2e.sh build/win32

step "the two builds embed the same stored layouts"
for form in Form1 Form2 Form3 Form4 Form5; do
  cmp "build/debug/screens/layouts/$form.bin" "build/win32/screens/layouts/$form.bin"
done

printf '\nall checks passed\n'
