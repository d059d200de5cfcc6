#!/usr/bin/env bash
# Installs what is missing, builds, and starts buffetpos from its run folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
exec "$here/build/run/buffetpos" "$@"
