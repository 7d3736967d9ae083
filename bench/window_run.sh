#!/usr/bin/env bash
# The window during the one-hour two-sensor calculation of bench/batch_run.sh (900 spins of TIRU
# and KOVA, 32 x 12 x 48 bins, potential, field and spin axis), run offscreen: longest pause of
# the window's event loop while the run lasts, and the window's start-up time to its first frame.
# Usage: bash bench/window_run.sh [BUILD_DIR]   (default build-bench, Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target vz_bench_window vz_generate >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/generator/vz_generate" "$work" --spins 900 --azimuths 32 --polars 12 --energies 48 --order 1 \
    --potential 4 >/dev/null
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
QT_QPA_PLATFORM=offscreen "$build/bench/vz_bench_window" "$work"
