#!/usr/bin/env bash
# End-to-end run of the Linux program on a virtual display: starts quastrum
# under Xvfb with a small window manager (jwm, which honours the hints that
# take the close button away), checks each window's title, client area,
# position and control-box hints, clicks through the whole chain with the
# mouse, watches the draw step about every 50 ms, closes Form5 through the
# window manager and checks the exit code. Also checks the refusals where
# there is no display, where the display cannot be reached and where the
# platform cannot be loaded.
#
# Usage: tests/qt/run_xvfb_e2e.sh [--draw-seconds N] BUILD_DIR [SCREENSHOT_DIR]
# The draw is watched for N seconds (2 when not given). With SCREENSHOT_DIR,
# each window is saved there as formN.png, title bar included. A build with
# AddressSanitizer and UndefinedBehaviorSanitizer fails the run on any
# report (leaks of system libraries aside, see lsan.supp).
# Needs: xvfb, xdotool, jwm, x11-utils (xprop, xwininfo, xdpyinfo), x11-apps (xwd), imagemagick.
set -euo pipefail

usage="usage: run_xvfb_e2e.sh [--draw-seconds N] BUILD_DIR [SCREENSHOT_DIR]"
draw_seconds=2
if [ "${1:-}" = --draw-seconds ]; then
  draw_seconds=${2:?$usage}
  shift 2
fi
build=${1:?$usage}
shots=${2:-}
program=$(cd "$build" && pwd)/app/quastrum
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$program" ] || { echo "e2e: no program at $program" >&2; exit 1; }
for tool in Xvfb xdotool jwm xprop xwininfo xdpyinfo xwd convert; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (see tools/setup-debian.sh)" >&2; exit 1; }
done
[ -z "$shots" ] || mkdir -p "$shots"

# What a sanitized build reports ends it with this exit code, which no path
# of the program uses; an unsanitized build ignores the variables.
sanitizer_exit=23
export ASAN_OPTIONS="halt_on_error=1:exitcode=$sanitizer_exit:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=$sanitizer_exit:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

program_pid=
fail() {
  echo "e2e: FAILED: $*" >&2
  local code
  if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
    code=0
    wait "$program_pid" 2>/dev/null || code=$?
    echo "e2e: the program had ended, with exit code $code$([ "$code" -ne "$sanitizer_exit" ] || echo ": a sanitizer's report")" >&2
  fi
  if [ -s "$work/program.err" ]; then
    echo "e2e: the program's standard error:" >&2
    sed 's/^/  /' "$work/program.err" >&2
  fi
  exit 1
}
pass() { echo "e2e: ok: $*"; }

# Retries a command every 50 ms until it succeeds or `seconds` pass.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# ---------------------------------------------------------------------------
# No display: one clear line, a non-zero exit, no abort.

set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
code=$?
set -e
[ "$code" -ne 0 ] || fail "started without a display, the program exited with 0"
[ "$code" -lt 128 ] || fail "started without a display, the program died of signal $((code - 128))"
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] || fail "without a display, standard error is not one line: $(cat "$work/nodisplay.err")"
grep -qi display "$work/nodisplay.err" || fail "without a display, the message does not say so: $(cat "$work/nodisplay.err")"
pass "without a display: exit $code, \"$(cat "$work/nodisplay.err")\""

# Where Qt cannot start, a first line of ours names what could not be opened
# and Qt's own lines that give the cause follow; exit code 2, no abort.
# Runs the program in the given environment; its standard error lands in
# $work/$name.err.
refused_start() {
  local name=$1 code
  shift
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" >"$work/$name.out" 2>"$work/$name.err"
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "$name: the program exited with $code, not 2: $(cat "$work/$name.err")"
}

# A display that is named but cannot be reached.
refused_start baddisplay DISPLAY=:999
head -n 1 "$work/baddisplay.err" | grep -q '^quastrum: cannot open the graphical display DISPLAY=:999$' ||
  fail "with an unreachable display, the first line does not name it: $(cat "$work/baddisplay.err")"
grep -q 'could not connect to display :999' "$work/baddisplay.err" ||
  fail "with an unreachable display, Qt's cause is not passed on: $(cat "$work/baddisplay.err")"
pass "with an unreachable display: exit 2, \"$(head -n 1 "$work/baddisplay.err")\""

# A platform that Qt has no plugin for.
refused_start badplatform QT_QPA_PLATFORM=nonesuch
head -n 1 "$work/badplatform.err" | grep -q '^quastrum: .*"nonesuch"' ||
  fail "with an unknown platform, the first line does not name it: $(cat "$work/badplatform.err")"
grep -q 'Could not find the Qt platform plugin "nonesuch"' "$work/badplatform.err" ||
  fail "with an unknown platform, Qt's cause is not passed on: $(cat "$work/badplatform.err")"
pass "with an unknown platform: exit 2, $(paste -s -d '|' "$work/badplatform.err" | sed 's/|/ | /g')"

# ---------------------------------------------------------------------------
# The virtual display and the window manager

display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -dpi 96 >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
wait_until 10 xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $display: $(cat "$work/xvfb.log")"

# A plain configuration: no panel, Alt+F4 closes the active window.
cat >"$work/jwmrc" <<'EOF'
<?xml version="1.0"?>
<JWM>
  <WindowStyle><Font>Sans-9:bold</Font><Width>4</Width><Height>20</Height>
    <Active><Foreground>#FFFFFF</Foreground><Background>#2F5F9F</Background></Active>
  </WindowStyle>
  <FocusModel>click</FocusModel>
  <Key mask="A" key="F4">close</Key>
</JWM>
EOF
jwm -f "$work/jwmrc" >"$work/jwm.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 10 wm_running || fail "the window manager did not start: $(cat "$work/jwm.log")"

# ---------------------------------------------------------------------------
# The program

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$program" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
pids+=("$program_pid")

# The one visible window titled Solvendra, in `window`.
find_window() {
  local found
  found=$(xdotool search --onlyvisible --name '^Solvendra$' 2>/dev/null || true)
  [ "$(printf '%s\n' "$found" | grep -c .)" -eq 1 ] || return 1
  window=$found
}

# The client area of `window`: left, top, width and height.
client_geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

# Waits until the one window shows the given client size.
wait_for_form() {
  local name=$1 width=$2 height=$3
  shown() { find_window && [ "$(client_geometry | cut -d' ' -f3-)" = "$width $height" ]; }
  wait_until 10 shown || fail "$name did not open (windows titled Solvendra: $(xdotool search --onlyvisible --name '^Solvendra$' 2>/dev/null | wc -l))"
  # The window manager has framed it once it announces the frame's extents.
  framed() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
  wait_until 5 framed || fail "$name was never framed by the window manager"
}

# Title, client area, position and control-box hints of `window`.
check_window() {
  local name=$1 left=$2 top=$3 width=$4 height=$5 control_box=$6
  local title hints functions actions geometry
  title=$(xprop -id "$window" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  [ "$title" = "Solvendra" ] || fail "$name is titled \"$title\""
  geometry=$(client_geometry)
  [ "$geometry" = "$left $top $width $height" ] ||
    fail "$name's client area is at $geometry, expected $left $top $width $height"
  xprop -id "$window" WM_NORMAL_HINTS | grep -q "minimum size: $width by $height" || fail "$name can shrink"
  xprop -id "$window" WM_NORMAL_HINTS | grep -q "maximum size: $width by $height" || fail "$name can grow"
  # Motif hints: flags, functions, decorations, ...; 0x20 is the close function.
  hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = //p')
  functions=$(echo "$hints" | cut -d, -f2 | tr -d ' ')
  [ -n "$functions" ] || fail "$name carries no motif hints"
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  if [ "$control_box" = yes ]; then
    (( functions & 0x20 )) || fail "$name's hints take the close function away"
    grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "the window manager offers no close on $name"
  else
    (( functions & 0x20 )) && fail "$name's hints allow closing it"
    grep -q _NET_WM_ACTION_CLOSE <<<"$actions" && fail "the window manager offers to close $name"
    grep -q -E '_NET_WM_ACTION_(MAXIMIZE|MINIMIZE)' <<<"$actions" && fail "$name offers minimise or maximise"
  fi
  pass "$name: \"$title\", client $geometry, control box: $control_box"
}

screenshot() {
  local name=$1
  [ -n "$shots" ] || return 0
  local extents left right top bottom x y w h
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"$extents"
  read -r x y w h <<<"$(client_geometry)"
  sleep 0.2
  import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" +repage \
    "$shots/$(echo "$name" | tr '[:upper:]' '[:lower:]').png"
}

# A real click at a point of the client area.
click_at() {
  local x y
  read -r x y _ _ <<<"$(client_geometry)"
  xdotool mousemove --sync "$((x + $1))" "$((y + $2))" click 1
}

same_window_stays() {
  local name=$1 before=$window
  sleep 0.3
  find_window || fail "a click on a label of $name closed or opened a window"
  [ "$window" = "$before" ] || fail "a click on a label of $name replaced the window"
}

# The draw steps about every 50 ms: sample the window for a few seconds and
# count how often what it shows changes.
check_cycle() {
  local start end elapsed changes=0 samples=0 last="" now
  start=$(date +%s%N)
  end=$((start + draw_seconds * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    now=$(xwd -id "$window" -silent | md5sum | cut -c1-32)
    samples=$((samples + 1))
    if [ -n "$last" ] && [ "$now" != "$last" ]; then changes=$((changes + 1)); fi
    last=$now
  done
  elapsed=$((($(date +%s%N) - start) / 1000000))
  local sample_ms=$((elapsed / samples))
  [ "$changes" -gt 0 ] || fail "Form3 did not change in ${elapsed} ms"
  local period=$((elapsed / changes))
  if [ "$sample_ms" -lt 35 ]; then
    # Sampling faster than the cycle: the changes count the steps.
    [ "$period" -ge 35 ] && [ "$period" -le 75 ] ||
      fail "Form3 stepped every $period ms on average ($changes changes in $elapsed ms, a sample every $sample_ms ms)"
  else
    # Sampling slower: nearly every sample must differ from the one before.
    [ $((changes * 10)) -ge $((samples * 8)) ] ||
      fail "Form3 changed $changes times in $samples samples of $sample_ms ms"
  fi
  pass "Form3 steps: $changes changes in $elapsed ms (a step every $period ms; a sample every $sample_ms ms)"
}

wait_for_form Form1 304 105
check_window Form1 276 248 304 105 no
screenshot Form1
click_at 152 20           # Label1
same_window_stays Form1
click_at 148 80           # Command1
wait_for_form Form2 304 105
check_window Form2 276 248 304 105 no
screenshot Form2
click_at 156 80           # Command2
wait_for_form Form3 306 459
check_window Form3 276 83 306 459 no
click_at 150 200          # Picture1, over the frame
same_window_stays Form3
check_cycle
screenshot Form3
click_at 156 440          # Command1, "STOP"
wait_for_form Form4 328 474
check_window Form4 276 83 328 474 no
screenshot Form4
click_at 164 460          # Command1, "Exit"
wait_for_form Form5 304 105
check_window Form5 276 248 304 105 yes
screenshot Form5
click_at 30 30            # Picture1
same_window_stays Form5

# Close Form5 through the window manager, as a user would.
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_until 10 ended || fail "the program did not end when Form5 was closed"
set +e
wait "$program_pid"
code=$?
set -e
program_pid=
[ "$code" -ne "$sanitizer_exit" ] || fail "the program ended with a sanitizer's report (exit code $code)"
[ "$code" -eq 0 ] || fail "the program ended with exit code $code"
pass "closing Form5 ended the program with exit code 0"
echo "e2e: all checks passed"
