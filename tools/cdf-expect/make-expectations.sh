#!/usr/bin/env bash
# Writes the expected contents of the real CDF files, as an independent reader (Debian's
# libjcdf-java) lists them, into tests/fixtures/cdf_expect/<file>.txt.
# Per variable it keeps the header line, the attributes, the first three and the last two
# records and a "#records N" line with the number of records listed; a record of more than
# 64 values keeps its first 64, followed by ", ...".
# Needs: apt-get install -y default-jre-headless libjcdf-java
set -euo pipefail
cd "$(dirname "$0")/../.."
src=${1:-../shared/data/real/cdf}
dst=tests/fixtures/cdf_expect
jar=${JCDF_JAR:-/usr/share/java/jcdf.jar}
mkdir -p "$dst"
for f in "$src"/*.cdf; do
  name=$(basename "$f")
  out="$dst/$name.txt"
  if ! java -cp "$jar" uk.ac.bristol.star.cdf.util.CdfList -data "$f" > "$out.full" 2> "$out.err"; then
    # The listing stops where the reader fails; keep what it wrote and note the failure.
    echo "#failed $(head -1 "$out.err" | cut -c1-200)" >> "$out.full"
  fi
  awk '
    function flush() {
      if (invar) {
        for (i = 1; i <= n; i++) if (i <= 3 || i > n - 2) print rec[i]
        print "  #records " n
      }
      n = 0
    }
    /^Variable [0-9]+: / { flush(); invar = 1; print; next }
    /^#failed/ { flush(); invar = 0; print; next }
    invar && /^ *(\{ )?[0-9]+:\t/ {
      line = $0
      if (gsub(/, /, ", ", line) > 64) {
        k = split($0, parts, ", "); line = parts[1]
        for (j = 2; j <= 64; j++) line = line ", " parts[j]
        line = line ", ..."
      }
      rec[++n] = line; next
    }
    { print }
    END { flush() }
  ' "$out.full" > "$out"
  rm -f "$out.full" "$out.err"
  echo "$name: $(grep -c '^Variable' "$out") variables"
done
