#!/usr/bin/env bash
# Batch joins: 20 stations x 24 hourly 30 s RINEX 3 files in compact RINEX
# with gzip (.crx.gz, as archives hand them out) joined into daily .crx.gz
# files by `splicer-cli batch -j 1`, `-j 2`, and its --plan run by
# `xargs -P 2`: wall time, CPU share and peak memory from /usr/bin/time
# (for xargs the largest single join's). The set is generated once into
# bench/cache/batch. Writes bench/BATCH_RESULTS.md.
# Usage: bench/batch_bench.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${SPLICER_BUILD_DIR:-$top/build}}"
cli="$build/cli/splicer-cli"
gen="$build/tools/splicer-gen"
codec="$build/tools/splicer-codec"
cache="$top/bench/cache/batch"
results="$top/bench/BATCH_RESULTS.md"
stations=20
time_bin=/usr/bin/time
if [[ ! -x $time_bin ]]; then
  echo "bench/batch_bench.sh: $time_bin is missing (apt-get install time)" >&2
  exit 1
fi

if [[ ! -f $cache/.complete ]]; then
  rm -rf "$cache"
  mkdir -p "$cache/in"
  for ((s = 1; s <= stations; s++)); do
    site=$(printf 'S%03d' "$s")
    tmp="$cache/tmp-$site"
    "$gen" rinex "$tmp" --files 24 --epochs 120 --interval 30 --site "$site" --version 3.04 >/dev/null
    for f in "$tmp"/*_MO.rnx; do
      name=$(basename "$f" .rnx)
      "$codec" encode "$f" "$cache/in/$name.crx.gz" crx.gz 2>/dev/null
    done
    for f in "$tmp"/*_MN.rnx; do
      "$codec" encode "$f" "$cache/in/$(basename "$f").gz" gz 2>/dev/null
    done
    rm -rf "$tmp"
  done
  touch "$cache/.complete"
fi

inputs=$(find "$cache/in" -name '*_MO.crx.gz' | wc -l)
megabytes=$(du -sm "$cache/in" | cut -f1)
scratch="$cache/out"

# One measured run: label, then the command. Prints a table row.
measure() {
  local label=$1
  shift
  rm -rf "$scratch"
  mkdir -p "$scratch"
  local report
  report=$(mktemp)
  "$time_bin" -f '%e %P %M' -o "$report" "$@" >/dev/null 2>&1 || true
  read -r seconds cpu rss <"$report"
  rm -f "$report"
  local outputs
  outputs=$(find "$scratch" -name '*_01D_30S_MO.crx.gz' | wc -l)
  printf '| %s | %s | %s | %s MiB | %s |\n' "$label" "$seconds" "$cpu" "$((rss / 1024))" "$outputs"
}

plan_and_run() {
  "$cli" batch --plan -O "$scratch" "$cache/in" | xargs -d '\n' -P 2 -n 1 sh -c
}

{
  echo "# Batch joins"
  echo
  echo "$stations stations x 24 hourly files at 30 s ($inputs .crx.gz inputs, $megabytes MB with their"
  echo "navigation files) into daily .crx.gz files; $(nproc) cores"
  echo "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))."
  echo "Load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) (other programs share the machine)."
  echo "CPU is /usr/bin/time's share of one core; memory is the peak resident set"
  echo "(for xargs: of the largest process it waited for)."
  echo
  echo "| run | seconds | CPU | memory | daily outputs |"
  echo "|---|---|---|---|---|"
  measure 'batch -j 1' "$cli" batch -q -j 1 -O "$scratch" "$cache/in"
  measure 'batch -j 2' "$cli" batch -q -j 2 -O "$scratch" "$cache/in"
  export -f plan_and_run
  export cli scratch cache
  measure 'batch --plan \| xargs -P 2' bash -c plan_and_run
} | tee "$results"
rm -rf "$scratch"
