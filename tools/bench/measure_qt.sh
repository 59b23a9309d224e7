#!/usr/bin/env bash
# Measures the Linux program on a virtual display, with public tools:
# start-up to Form1's text drawn and peak memory, side by side in one run
# with its peer bare_qt_form1 (a bare Qt window that shows Form1's texts in
# the same font, with the same icon), the runs of the two alternating:
# hyperfine times the whole run, wait_mapped the map, the text drawn and the
# peak resident memory (/proc/PID/status). Then the processor time that
# Form3's running cycle costs (/proc/PID/stat over ten seconds) beside a bare
# picture cycle, and the spread of the tick period (qt_tick_probe, a few
# hundred ticks).
#
# Usage: tools/bench/measure_qt.sh BUILD_DIR [ROUNDS]
# The release build is the one to quote; ROUNDS of the alternation, 20 when
# not given. Needs: xvfb, xdotool, hyperfine, x11-utils, python3, libxcb1-dev
# (for wait_mapped).
set -euo pipefail

build=$(cd "${1:?usage: measure_qt.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
program=$build/app/quastrum
peer=$build/tools/bench/bare_qt_form1
bare=$build/tools/bench/bare_qt_window
bare_cycle=$build/tools/bench/bare_qt_cycle
waiter=$build/tools/bench/wait_mapped
probe=$build/tools/bench/qt_tick_probe
for file in "$program" "$peer" "$bare" "$bare_cycle" "$waiter" "$probe"; do
  [ -x "$file" ] || { echo "measure: $file is missing" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

. "$here/virtual_display.sh"
start_virtual_display
pids+=("$xvfb_pid")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== machine"
echo "nproc: $(nproc)"
lscpu | head -n 15 | grep -E 'Model name|^CPU\(s\)|Thread|Core|Socket|MHz' || true
echo

# Alternating the programs round by round spreads any drift of the machine
# (other work on it, clock changes) over both alike.
echo "== start-up to Form1's text drawn, the whole timed run (hyperfine, $rounds rounds of 4 runs each, alternating)"
for round in $(seq "$rounds"); do
  # Its warnings about outliers would repeat every round; they are shown only if a run fails.
  hyperfine -N --warmup 1 --runs 4 --style none --export-json "$work/hyperfine-$round.json" \
    -n quastrum "$waiter 0 $program" \
    -n bare_qt_form1 "$waiter 0 $peer" >/dev/null 2>"$work/hyperfine.err" ||
    { cat "$work/hyperfine.err" >&2; exit 1; }
done
/usr/bin/python3 "$here/startup_summary.py" hyperfine "$work"/hyperfine-*.json
echo

echo "== start-up to the map and to the text drawn as the waiter clocks them, peak resident memory 500 ms after"
echo "   ($((rounds * 2)) runs of each, alternating; the empty bare window draws no text: its map and memory only)"
for _ in $(seq $((rounds * 2))); do
  echo "quastrum $("$waiter" 500 "$program")"
  echo "bare_qt_form1 $("$waiter" 500 "$peer")"
  echo "bare_qt_window $("$waiter" --map-only 500 "$bare")"
done >"$work/waiter.txt"
/usr/bin/python3 "$here/startup_summary.py" waiter "$work/waiter.txt"
echo

echo "== processor time of Form3's running cycle (10 s, /proc/PID/stat)"
"$program" >/dev/null 2>&1 &
program_pid=$!
pids+=("$program_pid")
sleep 1
# Without a window manager the client areas sit at their stored places.
xdotool mousemove --sync $((276 + 148)) $((248 + 80)) click 1
sleep 0.5
xdotool mousemove --sync $((276 + 156)) $((248 + 80)) click 1
# The pointer rests away from the window, as for the bare cycle below.
xdotool mousemove 1000 750
sleep 1
ticks_per_second=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
p0=$(cpu "$program_pid"); x0=$(cpu "$xvfb_pid"); t0=$(date +%s%N)
sleep 10
p1=$(cpu "$program_pid"); x1=$(cpu "$xvfb_pid"); t1=$(date +%s%N)
awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$ticks_per_second" -v ns=$((t1 - t0)) 'BEGIN {
  s = ns / 1e9
  printf "quastrum: %.2f %% of one core (%d clock ticks of 1/%d s in %.1f s); the X server meanwhile: %.2f %%\n",
         100 * p / hz / s, p, hz, s, 100 * x / hz / s }'
grep -E 'VmHWM|VmRSS' "/proc/$program_pid/status" | tr -s ' \t' ' ' | sed 's/^/Form3 open: /'
kill "$program_pid"
echo

echo "== the same nine pictures swapped by plain Qt widgets every 50 ms (bare_qt_cycle, 200 ticks)"
"$bare_cycle" 200
echo

echo "== tick period (qt_tick_probe, 400 ticks of Form3 on this display)"
"$probe" 400
