#!/usr/bin/env bash
# Configures and builds everything (deliverables, tests, benchmark) in build/.
# Extra arguments go to CMake's configure step, e.g. -DTYVESSA_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${TYVESSA_BUILD_DIR:-build}"
JOBS="${TYVESSA_JOBS:-$(nproc)}"

# Relative paths let ccache share results between checkouts of the tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${TYVESSA_BUILD_TYPE:-Release}" "$@"
cmake --build "$BUILD_DIR" --parallel "$JOBS"
