#!/usr/bin/env bash
# The main job: builds the program and runs a batch moments calculation on the bundled example
# data (both sensors, spacecraft-potential correction, GSE), then shows where the moments file
# is and its first record.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target vodozirizora_zud
mkdir -p out
ex=examples
./build/app/vodozirizora_zud \
  "$ex"/C1_CP_ORX_CP3DRL_PSD__*.cef "$ex"/C1_CP_ORX_CP3DRH_PSD__*.cef \
  "$ex"/C1_CP_EFW_L3_P__*.cef "$ex"/C1_CP_FGM_SPIN__*.cef "$ex"/CL_SP_AUX__*.cef \
  -s TL1L2B -c GSE -o out/moments.cef
echo "Moments file: $(pwd)/out/moments.cef"
echo "First record (time, deltas, sensor, sweep-mode and region codes, density cm^-3, velocity km/s,"
echo "velocity parallel and perpendicular to B km/s, temperature MK, status flags):"
sed -n '/^DATA_UNTIL/{n;p;q}' out/moments.cef
echo "True values of the example plasma: examples/truth.txt"
