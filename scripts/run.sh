#!/usr/bin/env bash
# Installs what is missing, builds the program alone and starts it. Arguments go to morvane (a
# picture to open). The tests and benchmarks are built by scripts/test.sh and scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target morvane
exec "$build/morvane" "$@"
