#!/usr/bin/env bash
# Speed and memory of one batch run: generates one hour of TIRU and KOVA data (900 spins each,
# 32 azimuth x 12 polar bins, 48 energies) with potential, field and spin-axis files, runs the
# batch in GSE with potential correction, and prints input MB/s, spins/s and peak resident
# memory; then the same for four hours.
# Usage: bash bench/batch_run.sh [BUILD_DIR]   (default build-bench, Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time"; SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get install -y -qq time >/dev/null
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vodozirizora_zud vz_generate >/dev/null
exe="$build/app/vodozirizora_zud"
gen="$build/tools/generator/vz_generate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_case() {
  local spins=$1 label=$2 dir="$work/$1"
  "$gen" "$dir" --spins "$spins" --azimuths 32 --polars 12 --energies 48 --order 1 \
         --potential 4 >/dev/null
  local inputs=("$dir"/C1_CP_ORX_CP3DRL_PSD__*.cef "$dir"/C1_CP_ORX_CP3DRH_PSD__*.cef)
  local bytes
  bytes=$(cat "${inputs[@]}" | wc -c)
  sync
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$dir/time.txt" "$exe" "${inputs[@]}" "$dir"/C1_CP_EFW_L3_P__*.cef \
      "$dir"/C1_CP_FGM_SPIN__*.cef "$dir"/CL_SP_AUX__*.cef -s TL1L2B -c GSE -o "$dir/moments.cef" >/dev/null
  end=$(date +%s.%N)
  local rss
  rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$dir/time.txt")
  awk -v b="$bytes" -v s="$start" -v e="$end" -v n="$spins" -v r="$rss" -v l="$label" 'BEGIN {
    t = e - s;
    printf "%-8s instrument input %7.1f MB in %6.2f s: %7.1f MB/s, %7.1f spins/s, peak RSS %6.1f MB\n",
           l, b / 1e6, t, b / 1e6 / t, n / t, r / 1024 }'
}

run_case 900 "1 hour"
run_case 3600 "4 hours"
