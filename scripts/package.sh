#!/usr/bin/env bash
# Builds the Debian package of Splicer, splicer_VERSION_ARCH.deb (the dialog
# and the command line, their manual pages, bash completion, menu entry and
# icon), into build/package/ (or $SPLICER_BUILD_DIR/package/) and prints its
# path. Sets up the machine and builds first (a Release build into build/,
# reused when it is there). Its dependencies are found by dpkg-shlibdeps from
# the libraries the programs are linked with.
#   bash scripts/package.sh && sudo apt install ./build/package/splicer_*.deb
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SPLICER_BUILD_DIR:-$top/build}"
"$top/scripts/setup.sh" dpkg-dev file  # dpkg-shlibdeps, and file, which cpack asks which files are programs
"$top/scripts/build.sh" >/dev/null

rm -f "$build"/package/splicer_*.deb
log="$build/package/cpack.log"
mkdir -p "$build/package"
if ! (cd "$build" && cpack -G DEB) >"$log" 2>&1; then
  cat "$log"
  echo "FAILED: cpack could not make the package" >&2
  exit 1
fi
debs=("$build"/package/splicer_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAILED: no package in $build/package" >&2; exit 1; }
echo "${debs[0]}"
