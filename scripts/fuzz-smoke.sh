#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly over its seed corpus.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${FUZZ_SECONDS:-20}
# One run at a time in build-fuzz: two builds into the same folder spoil each other.
mkdir -p build-fuzz
exec 9>build-fuzz/.smoke.lock
flock 9
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVZ_FUZZ=ON -DVZ_TESTS=OFF -DVZ_BENCH=OFF >/dev/null
targets=$(cmake --build build-fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' \
  | grep -v '_autogen' || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
cmake --build build-fuzz -j "$(nproc)" --target $targets
for t in $targets; do
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/${t#fuzz_}" ] && cp -r "fuzz/corpus/${t#fuzz_}/." "$corpus/"
  echo "fuzz smoke: $t for ${secs}s"
  ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$t" -max_total_time="$secs" -max_len=65536 \
    -rss_limit_mb=2048 -timeout=10 "$corpus" > "build-fuzz/$t.log" 2>&1 \
    || { tail -50 "build-fuzz/$t.log"; exit 1; }
  rm -rf "$corpus"
done
echo "fuzz smoke: all targets ran clean"
