#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test. Fails when any test fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SPLICER_BUILD_DIR:-$top/build}"
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
