#!/usr/bin/env bash
# Measures the Linux program on a virtual display, with public tools:
# start-up to the first window shown and peak memory, each against the bare
# Qt window built beside it (hyperfine, /proc/PID/status), the processor
# time that Form3's running cycle costs (/proc/PID/stat over ten seconds),
# and the spread of the tick period (qt_tick_probe, a few hundred ticks).
#
# Usage: tools/bench/measure_qt.sh BUILD_DIR   (the release build is the one to quote)
# Needs: xvfb, xdotool, hyperfine, x11-utils, libxcb1-dev (for wait_mapped).
set -euo pipefail

build=$(cd "${1:?usage: measure_qt.sh BUILD_DIR}" && pwd)
program=$build/app/quastrum
bare=$build/tools/bench/bare_qt_window
waiter=$build/tools/bench/wait_mapped
probe=$build/tools/bench/qt_tick_probe
for file in "$program" "$bare" "$waiter" "$probe"; do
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

display=
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "measure: no free display number" >&2; exit 1; }
# No window manager: the windows are the root's own children, mapped at once.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
xvfb_pid=$!
pids+=("$xvfb_pid")
export DISPLAY=$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

echo "== machine"
echo "nproc: $(nproc)"
lscpu | head -n 15 | grep -E 'Model name|^CPU\(s\)|Thread|Core|Socket|MHz' || true
echo

echo "== start-up to the first window mapped (hyperfine, the program ended once mapped)"
hyperfine --warmup 3 --runs 40 --style basic \
  -n quastrum "$waiter 0 $program" \
  -n bare_qt_window "$waiter 0 $bare"
echo

echo "== start-up to map as the waiter clocks it, and peak resident memory 500 ms after (40 runs each)"
for name in quastrum bare_qt_window; do
  target=$program
  [ "$name" = quastrum ] || target=$bare
  for _ in $(seq 40); do "$waiter" 500 "$target"; done | awk -v name="$name" '
    { ms += $1; mss += $1 * $1; kb += $2; n++ }
    END { m = ms / n; printf "%-15s map %.1f ms (sd %.1f)   peak RSS %.0f KiB\n", name, m, sqrt(mss / n - m * m), kb / n }'
done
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

echo "== tick period (qt_tick_probe, 400 ticks of Form3 on this display)"
"$probe" 400
