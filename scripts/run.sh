#!/usr/bin/env bash
# Sets up, builds and starts the standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh "$@"

BUILD_DIR="${TYVESSA_BUILD_DIR:-build}"
exec "$BUILD_DIR/Tyvessa_artefacts/${TYVESSA_BUILD_TYPE:-Release}/Standalone/Tyvessa"
