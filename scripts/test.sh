#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that open windows use a virtual
# display with a window manager, started here when none is available.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh "$@"

BUILD_DIR="${TYVESSA_BUILD_DIR:-build}"
JOBS="${TYVESSA_JOBS:-$(nproc)}"

cleanup() {
    [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            export DISPLAY=":$n"
            break
        fi
    done
    # Large enough for the editor's 150 % zoom (2340 x 1080) under a title bar.
    Xvfb "$DISPLAY" -screen 0 2560x1440x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
        sleep 0.1
    done
    openbox >/dev/null 2>&1 &
    WM_PID=$!
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"
