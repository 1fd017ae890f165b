#!/usr/bin/env bash
# Installs, besides what setup.sh installs, the Debian 12 packages of the
# Windows cross build and its tests: the mingw-w64 compiler with the posix
# thread model (std::thread needs it), the Windows headers and import
# libraries, GoogleTest's sources (built with that compiler) and wine to run
# the programs, and zlib built for Windows (Debian has no libbz2 for it: the
# Windows build reads and writes no bzip2). CLI11 is header-only and comes
# with setup.sh.
set -euo pipefail
exec "$(dirname "$0")/setup.sh" \
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev googletest wine wine64
