#!/bin/sh
# under_display_check.sh TEST_PROGRAM: checks under_display.sh itself. A display server that is
# not installed makes the test a skip (77); one that starts but that the program cannot reach is
# a failure, never a skip that would pass unseen.
here=$(cd "$(dirname "$0")" && pwd)
program=$1
fake=$(mktemp -d) || exit 1
trap 'rm -rf "$fake"' EXIT
mkdir "$fake/bin"
for tool in mktemp sleep cat grep rm; do
  ln -s "$(command -v $tool)" "$fake/bin/$tool" || exit 1
done
shell=$(command -v sh)
failed=0

# expect WHAT CHECK: runs the X case with PATH=$fake/bin; CHECK is a test on $rc.
expect() {
  PATH=$fake/bin "$shell" "$here/under_display.sh" xcb "$program" -functions >"$fake/out" 2>&1
  rc=$?
  if ! eval "$2"; then
    echo "FAIL: $1: exit $rc"
    sed 's/^/    /' "$fake/out"
    failed=1
  fi
}

expect "no X server installed: skipped" '[ $rc -eq 77 ]'

# An "X server" that announces a display and then serves nothing on it.
cat >"$fake/bin/Xvfb" <<'EOF'
#!/bin/sh
echo 987 >&3
exec sleep 60
EOF
chmod +x "$fake/bin/Xvfb"
expect "an X server that cannot be reached: failed, not skipped" '[ $rc -ne 0 ] && [ $rc -ne 77 ]'

exit $failed
