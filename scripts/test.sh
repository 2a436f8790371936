#!/usr/bin/env bash
# Installs what is missing, builds Morvane with AddressSanitizer and UBSan, and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export MORVANE_BUILD_DIR=${MORVANE_BUILD_DIR:-$root/build-test}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DMORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
ctest --test-dir "$MORVANE_BUILD_DIR" --output-on-failure -j"${MORVANE_JOBS:-$(nproc)}" "$@"
