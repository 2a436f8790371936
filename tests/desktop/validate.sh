#!/bin/sh
# validate.sh TOOL ARGS...: runs a validator of desktop files; exit 77 (skipped) when the tool is
# not installed. Anything the tool prints, hints included, fails the test.
command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
[ $status -eq 0 ] || exit 1
case "$out" in
"" | *"Validation was successful"*) exit 0 ;;
*) exit 1 ;;
esac
