#!/usr/bin/env bash
# Builds Morvane with ThreadSanitizer into build-tsan (or $MORVANE_BUILD_DIR) and runs every test
# headless; extra arguments go to ctest. Each process's reports go to build-tsan/tsan/, and the
# ones that name Morvane's own code are listed at the end. Qt is not built with the sanitizer,
# so its locks and its thread pool's hand-overs are invisible to it: a report on data that only
# Qt touches is most likely false, one on Morvane's data is worth reading.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export MORVANE_BUILD_DIR=${MORVANE_BUILD_DIR:-$root/build-tsan}
"$root/scripts/install-deps.sh"
tsan="-fsanitize=thread -g"
# The icons are drawn at build time by a program of the build: its Qt-only reports are not wanted.
TSAN_OPTIONS="report_bugs=0" "$root/scripts/build.sh" -DMORVANE_SANITIZE=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$tsan" "-DCMAKE_CXX_FLAGS=$tsan" \
  "-DCMAKE_EXE_LINKER_FLAGS=$tsan" "-DCMAKE_SHARED_LINKER_FLAGS=$tsan"
logs=$MORVANE_BUILD_DIR/tsan
rm -rf "$logs" && mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
# The tests pass or fail on their own checks; the reports are read from the logs. Tests start
# programs (QProcess forks), which the sanitizer would otherwise end, as if they had passed.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 report_signal_unsafe=0 exitcode=0 \
die_after_fork=0 log_path=$logs/report ${TSAN_OPTIONS:-}"
status=0
ctest --test-dir "$MORVANE_BUILD_DIR" --output-on-failure -j"${MORVANE_JOBS:-$(nproc)}" "$@" ||
  status=$?
reports=$(cat "$logs"/report.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
echo "ThreadSanitizer: $reports reports in $logs; those whose access is in Morvane's own code:"
# Each such report once: the first frame of its accesses past the sanitizer's own, where that
# frame is Morvane's (frames name the sources relative to the build folder).
for f in "$logs"/report.*; do
  [ -e "$f" ] || continue
  awk '
    /^WARNING: ThreadSanitizer/ { want = 0; ours = "" }
    /^  (Read|Write|Atomic|Previous)/ { want = 1; next }
    want && /^ +#[0-9]+ / && !/libsanitizer/ {
      want = 0
      if ($0 ~ / (\.\.\/)+(app|browser|common|effects|formats|image|print|tools|tests)\//) {
        f = $0; sub(/^ *#[0-9]+ /, "", f); sub(/ \([^)]*\)$/, "", f); ours = ours " | " f
      }
    }
    /^SUMMARY: ThreadSanitizer/ && ours != "" { print $0 ours }
  ' "$f"
done | sort | uniq -c | sort -rn
# A process the sanitizer ended is no pass, whatever its exit code said.
if grep -l 'ThreadSanitizer: .*\(Dying\|CHECK failed\)' "$logs"/report.* 2>/dev/null; then
  echo "ThreadSanitizer ended the processes of the logs above"
  status=1
fi
exit "$status"
