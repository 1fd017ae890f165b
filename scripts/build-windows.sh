#!/usr/bin/env bash
# Cross-builds the core, splicer-cli, the tools and the tests for 64-bit
# Windows with mingw-w64 into build-windows/ (or $SPLICER_WINDOWS_BUILD_DIR).
# The dialog is not built: Debian has no Qt 6 for the cross compiler.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SPLICER_WINDOWS_BUILD_DIR:-$top/build-windows}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DSPLICER_BUILD_APP=OFF "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
