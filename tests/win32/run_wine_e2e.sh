#!/usr/bin/env bash
# End-to-end test of Quastrum.exe under Wine in a virtual X display.
#
#   tests/win32/run_wine_e2e.sh BUILD_DIR [SHOTS_DIR]
#
# BUILD_DIR is the win32 preset's build folder (Quastrum.exe, the driver and
# the Win32 backend's tests on the shared table of layouts).
# SHOTS_DIR, if given, receives wine-form1.png ... wine-form5.png.
# With QUASTRUM_NATIVE_BUILD_DIR set to a Linux build folder, the stored
# layouts of both builds are also compared byte for byte.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [SHOTS_DIR]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots=${2:-}
program=$build/app/Quastrum.exe
driver=$build/tests/win32/wine_e2e_driver.exe
probe=$build/tests/win32/wine_error_probe.exe
layout_cases=$build/tests/win32/wine_layout_cases_tests.exe
for file in "$program" "$driver" "$probe" "$layout_cases"; do
  [[ -f $file ]] || { echo "missing $file: build the win32 preset first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A display number that no X server holds.
display=
for number in $(seq 90 160); do
  if [[ ! -e /tmp/.X11-unix/X$number && ! -e /tmp/.X$number-lock ]]; then display=$number; break; fi
done
[[ -n $display ]] || { echo "no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done

echo "Setting up a fresh Wine prefix"
timeout 180 wineboot --init >/dev/null 2>&1
# Wine draws the windows' frames itself, as Windows does, and puts each
# window where the program asks (no window manager is involved).
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# The program names Tahoma, and Wine draws the title-bar buttons with Marlett.
# Debian's Wine ships Wine's own fonts (fonts-wine)
# but does not find them in its data folder, so they go where Windows keeps fonts.
if [[ -d /usr/share/wine/fonts ]]; then
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
timeout 60 wineserver -w || true

shots_win=
if [[ -n $shots ]]; then
  mkdir -p "$shots"
  mkdir -p "$work/shots"
  shots_win=$(winepath -w "$work/shots")
fi

echo "Running the driver"
status=0
timeout 240 wine "$driver" "$(winepath -w "$program")" "$(winepath -w "$source_dir/assets")" $shots_win || status=$?
echo "Running the run-time error probe"
timeout 120 wine "$driver" --error-probe "$(winepath -w "$probe")" || status=$?
# With ole32.dll kept from loading, Wine's own input-method library reports
# the COM function it misses ("unimplemented function ole32.dll..."): that
# report is expected here.
echo "Running Quastrum.exe without COM"
timeout 120 wine "$driver" --without-com "$(winepath -w "$program")" || status=$?
echo "Running the Win32 backend on the shared table of layouts"
timeout 120 wine "$layout_cases" || status=$?

if [[ -n $shots ]]; then
  for bmp in "$work"/shots/*.bmp; do
    [[ -f $bmp ]] || continue
    convert "$bmp" "$shots/$(basename "${bmp%.bmp}").png"
  done
fi

if [[ -n ${QUASTRUM_NATIVE_BUILD_DIR:-} ]]; then
  for form in Form1 Form2 Form3 Form4 Form5; do
    if cmp "$QUASTRUM_NATIVE_BUILD_DIR/screens/layouts/$form.bin" "$build/screens/layouts/$form.bin"; then
      echo "ok   $form: stored layout byte-identical in both builds"
    else
      echo "FAIL $form: stored layouts differ between the builds"
      status=1
    fi
  done
fi

if [[ $status -ne 0 ]]; then
  echo "Wine end-to-end test FAILED (status $status)" >&2
  exit 1
fi
echo "Wine end-to-end test passed"
