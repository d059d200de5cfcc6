#!/usr/bin/env bash
# Installs what is missing, builds the programs and their run folder (no tests, no benchmarks),
# and starts buffetpos from its run folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" buffetpos update rfcard run_assets
exec "$here/build/run/buffetpos" "$@"
