#!/bin/sh
# under_display.sh wayland|xcb TEST_PROGRAM ARGS...: runs a Qt Test program on a display server of
# its own, a headless Weston or an Xvfb, and stops the server afterwards. Exit 77 (skipped) when
# the server or Qt's platform plugin for it is not installed.
kind=$1
shift
case $kind in
wayland) server=weston ;;
xcb) server=Xvfb ;;
*) echo "unknown display kind: $kind" >&2; exit 2 ;;
esac
command -v $server >/dev/null 2>&1 || { echo "$server is not installed"; exit 77; }

runtime=$(mktemp -d) || exit 1 # private (0700): Wayland wants its runtime folder so
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if [ $kind = wayland ]; then
  XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-test \
    --idle-time=0 >"$runtime/server.log" 2>&1 &
  pid=$!
  ready() { [ -S "$runtime/wayland-test" ]; }
else
  # Xvfb picks a free display number and writes it once it takes connections.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$runtime/display" \
    >"$runtime/server.log" 2>&1 &
  pid=$!
  ready() { [ -s "$runtime/display" ]; }
fi
tries=0
until ready; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "$server did not start:"; cat "$runtime/server.log"; exit 1
  fi
  sleep 0.1
done

export XDG_RUNTIME_DIR=$runtime
if [ $kind = wayland ]; then
  export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-test
  # Headless Weston has no seat; Qt's Wayland input method then crashes on key events.
  export QT_IM_MODULE=none
else
  export QT_QPA_PLATFORM=xcb DISPLAY=:$(cat "$runtime/display")
fi
# Listing the test functions starts the program on the display: it fails there when Qt's
# platform plugin is not installed (a skip), or when it cannot reach the server (a failure).
if ! "$1" -functions >/dev/null 2>"$runtime/probe"; then
  cat "$runtime/probe"
  grep -q "Could not find the Qt platform plugin" "$runtime/probe" && exit 77
  exit 1
fi
"$@"
status=$?
exit $status
