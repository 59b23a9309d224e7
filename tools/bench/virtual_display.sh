# Sourced by the measuring scripts: starts Xvfb on the first free display
# number from 150 on, at 96 dots per inch and without a window manager (the
# programs' windows are the root's own children and map at once), waits until
# it answers, exports DISPLAY and sets xvfb_pid. The caller kills it.
start_virtual_display() {
  local n
  display=
  for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "measure: no free display number" >&2; exit 1; }
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
  echo "measure: Xvfb on $display does not answer" >&2
  exit 1
}
