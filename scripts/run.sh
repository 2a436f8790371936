#!/usr/bin/env bash
# Installs what is missing, builds Morvane and starts it. Arguments go to morvane (a picture to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${MORVANE_BUILD_DIR:-$root/build}/morvane" "$@"
