#!/usr/bin/env bash
# Configures and builds everything (deliverables, tests, benchmark) in build/.
# Extra arguments go to CMake's configure step, e.g. -DTYVESSA_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${TYVESSA_BUILD_DIR:-build}"
JOBS="${TYVESSA_JOBS:-$(nproc)}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${TYVESSA_BUILD_TYPE:-Release}" "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"
