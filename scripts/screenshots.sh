#!/usr/bin/env bash
# Remakes the README's screenshots (docs/images/*.png) of the main window and of each settings
# window: builds the screenshot program and runs it on a virtual X display (Xvfb).
# Usage: bash scripts/screenshots.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: run scripts/deps.sh" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j4 --target vz_windowshots >/dev/null
mkdir -p docs/images
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tools/windowshots/vz_windowshots" docs/images examples
