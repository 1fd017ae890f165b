#!/usr/bin/env bash
# Sets up the machine, builds, writes small sample sets (RINEX and B-files,
# three consecutive 20-minute pieces each) and joins them, inputs shuffled.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SPLICER_BUILD_DIR:-$top/build}"
"$top/scripts/setup.sh"
"$top/scripts/build.sh"

samples="$build/samples"
rm -rf "$samples"
"$build/tools/splicer-gen" sample "$samples" >/dev/null

echo "RINEX pieces: $(cd "$samples/rinex" && ls *.05o | tr '\n' ' ')"
"$build/cli/splicer-cli" -o "$samples/rinex/site092.05o" \
  "$samples/rinex/site092a40.05o" "$samples/rinex/site092a.05o" "$samples/rinex/site092a20.05o"

echo "B-file pieces: $(cd "$samples/bfile" && ls B* | tr '\n' ' ')"
"$build/cli/splicer-cli" -o "$samples/bfile/BSITE.NEW" \
  "$samples/bfile/BSITEC.001" "$samples/bfile/BSITEA.001" "$samples/bfile/BSITEB.001"
