#!/usr/bin/env bash
# Runs every test in two builds, then a short run of each fuzz target:
#  1. build-test: everything with AddressSanitizer and UndefinedBehaviorSanitizer, all tests;
#  2. build-plain: a Release build without sanitizers of just the test executables labelled
#     "plain" (those with cases that cannot run under the sanitizers, which skip in build 1),
#     and those executables' tests.
# The tests run with a temporary folder of their own, open to all users as /tmp is (some cases
# run as "nobody"), which must hold nothing but Qt's runtime folder when they end; it is removed
# afterwards. A failing test run does not stop the steps after it; the script then exits with 1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
failed=()
TMPDIR=$(mktemp -d)
chmod 1777 "$TMPDIR"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

echo "== 1. All tests, built with AddressSanitizer and UndefinedBehaviorSanitizer (build-test) =="
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZ_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure || failed+=("build-test")

echo "== 2. Tests labelled \"plain\", built without sanitizers (build-plain, Release) =="
cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DVZ_SANITIZE=OFF -DVZ_BENCH=OFF >/dev/null
cmake --build build-plain -j "$jobs" --target plain_tests
ctest --test-dir build-plain -j "$jobs" -L '^plain$' --no-tests=error --output-on-failure \
  || failed+=("build-plain")

left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -name 'runtime-*' -printf '  %f\n')
if [ -n "$left" ]; then
  echo "The tests left this in their temporary folder:"
  echo "$left"
  failed+=("leftovers")
fi

if [ -f scripts/fuzz-smoke.sh ]; then
  echo "== 3. Fuzz targets (build-fuzz) =="
  bash scripts/fuzz-smoke.sh || failed+=("fuzz")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed in both builds."
