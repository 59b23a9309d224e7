#!/usr/bin/env bash
# Measures Quastrum.exe under Wine on a virtual display against the bare Win32
# window built beside it (bare_win32_window.exe): start to the first window's
# text drawn, and peak resident memory. The two programs run in turn, RUNS
# times each, in one Wine prefix prepared once, with a warm persistent
# wineserver, so that neither pays for the prefix or the server. A start
# under Wine varies by some 15 ms from one run to the next, so a few per cent
# between the two programs take a hundred runs and more to show.
#
# Usage: tools/bench/measure_wine.sh BUILD_DIR [RUNS]   (the win32 preset's build folder; 100 runs by default)
# Needs: wine, wine32, fonts-wine, xvfb, x11-utils, g++ and libxcb1-dev (to build wait_mapped).
set -euo pipefail

build=$(cd "${1:?usage: measure_wine.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-100}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
program=$build/app/Quastrum.exe
bare=$build/tools/bench/bare_win32_window.exe
for file in "$program" "$bare"; do
  [ -f "$file" ] || { echo "measure: $file is missing: build the win32 preset first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The timer of the Linux program's measurements: start to the first top-level
# window mapped and to text drawn in it, and the process's peak memory. The
# process it starts is `wine`, which becomes the Windows program itself.
waiter=$work/wait_mapped
c++ -O2 -std=c++20 -o "$waiter" "$source_dir/tools/bench/wait_mapped.cpp" -lxcb

. "$source_dir/tools/bench/virtual_display.sh"
start_virtual_display

# The prefix as the end-to-end test prepares it: no window manager, Wine
# places the windows and draws their frames, and Wine's own fonts (Tahoma
# among them) are where Windows keeps fonts.
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 180 wineboot --init >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
timeout 60 wineserver -w || true

# The server stays up between the runs. Wine's desktop process ends a few
# seconds after the last program that used the desktop, and would start
# again inside the next timed run: a minimised Notepad, down in the screen's
# bottom-left corner and away from the measured windows, keeps it.
wineserver -p
wine start /min notepad >/dev/null 2>&1
sleep 2

echo "== machine"
echo "nproc: $(nproc)"
lscpu | head -n 15 | grep -E 'Model name|^CPU\(s\)|Thread|Core|Socket|MHz' || true
wine --version
echo

run() {  # NAME EXE: one timed start, its line appended to the results
  local line
  line=$("$waiter" 500 wine "$2")
  echo "$1 $line" >>"$work/results"
}

for _ in 1 2 3; do
  "$waiter" 200 wine "$program" >/dev/null
  "$waiter" 200 wine "$bare" >/dev/null
done
# In turn, and each pair in the other order than the one before, so that a
# drift of the machine weighs on both alike.
for i in $(seq "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then
    run quastrum "$program"; run bare "$bare"
  else
    run bare "$bare"; run quastrum "$program"
  fi
done

echo "== start to the first window mapped and to its text drawn, peak resident memory 500 ms after ($runs runs each, in turn)"
awk '
  { n[$1]++; m[$1] += $2; ms[$1] += $2 * $2; d[$1] += $3; ds[$1] += $3 * $3; kb[$1] += $4
    drawn[$1, n[$1]] = $3 }
  function median(name,    count, i, j, t, v) {
    count = n[name]
    for (i = 1; i <= count; i++) v[i] = drawn[name, i]
    for (i = 2; i <= count; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
  }
  function line(name, label,    c, mm, dd, sd) {
    c = n[name]; mm = m[name] / c; dd = d[name] / c
    sd = sqrt(ds[name] / c - dd * dd)
    printf "%-18s map %.1f ms (sd %.1f)   text drawn %.1f ms (sd %.1f, se %.1f, median %.1f)   peak RSS %.0f KiB\n",
           label, mm, sqrt(ms[name] / c - mm * mm), dd, sd, sd / sqrt(c), median(name), kb[name] / c
  }
  END {
    line("quastrum", "Quastrum.exe")
    line("bare", "bare_win32_window")
    printf "ratio, text drawn: %.3f (mean), %.3f (median)\n",
           (d["quastrum"] / n["quastrum"]) / (d["bare"] / n["bare"]), median("quastrum") / median("bare")
    printf "peak memory above the bare window: %.0f KiB (%.2f MiB)\n",
           kb["quastrum"] / n["quastrum"] - kb["bare"] / n["bare"], (kb["quastrum"] / n["quastrum"] - kb["bare"] / n["bare"]) / 1024
  }' "$work/results"
