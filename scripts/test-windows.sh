#!/usr/bin/env bash
# The Windows stage of CI: cross-builds the core, splicer-cli, the tools and
# the tests with mingw-w64 (build-windows/, or $SPLICER_WINDOWS_BUILD_DIR),
# runs every test program under wine, then joins the sample sets with
# splicer-cli.exe in folders named in Greek, Japanese and German and compares
# the outputs with the Linux build's (build/, or $SPLICER_BUILD_DIR) byte for
# byte; last makes the Windows zip and joins the samples with it, unpacked
# into an empty folder (scripts/package-windows-check.sh). Fails when
# anything fails or differs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SPLICER_BUILD_DIR:-$top/build}"
winbuild="${SPLICER_WINDOWS_BUILD_DIR:-$top/build-windows}"
started=$SECONDS
# shellcheck source=windows-env.sh
source "$top/scripts/windows-env.sh"

"$top/scripts/setup-windows.sh"
"$top/scripts/build-windows.sh"
# The Linux programs the outputs are compared with (built already in CI).
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target splicer-cli splicer-gen >/dev/null
echo "Windows build: $((SECONDS - started)) s"

# A wine of our own (scripts/windows-env.sh), stopped when the stage ends.
wine_up "$winbuild"
trap 'wineserver -k 2>/dev/null || true' EXIT

# One wine process per test program (each program is one ctest test here),
# as many at once as there are cores.
ctest --test-dir "$winbuild" --output-on-failure --timeout 600 -j"$(nproc)"
echo "Windows tests: $((SECONDS - started)) s"

# "Z:\..." for a Linux path: wine's drive Z: is the root folder.
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
# cmp of two RINEX observation files, except for the minute of the join in
# their "PGM / RUN BY / DATE" line.
same_output() {
  if [[ "$1" == *.05o ]]; then
    cmp <(grep -v 'PGM / RUN BY / DATE' "$1") <(grep -v 'PGM / RUN BY / DATE' "$2")
  else
    cmp "$1" "$2"
  fi
}

samples="$winbuild/samples"
rm -rf "$samples"
"$build/tools/splicer-gen" sample "$samples/linux" >/dev/null
for kind in rinex bfile; do
  ( cd "$samples/linux/$kind"
    if [ $kind = rinex ]; then
      "$build/cli/splicer-cli" -q -o site092.05o site092a40.05o site092a.05o site092a20.05o
    else
      "$build/cli/splicer-cli" -q -o BSITE.NEW BSITEC.001 BSITEA.001 BSITEB.001
    fi )
done
failed=0
for folder in "plain" "Αθήνα" "東京" "Zürich"; do
  here="$samples/$folder"
  timeout 300 wine "$winbuild/tools/splicer-gen.exe" sample "$(winpath "$here")" >/dev/null
  r="$(winpath "$here/rinex")" b="$(winpath "$here/bfile")"
  timeout 300 wine "$winbuild/cli/splicer-cli.exe" -q -o "$r\\site092.05o" \
    "$r\\site092a40.05o" "$r\\site092a.05o" "$r/site092a20.05o" "$r\\..\\rinex\\site092a.05o"
  timeout 300 wine "$winbuild/cli/splicer-cli.exe" -q -o "$b\\BSITE.NEW" \
    "$b\\BSITEC.001" "$b\\BSITEA.001" "$b\\BSITEB.001"
  for file in rinex/site092.05o rinex/site092.05n bfile/BSITE.NEW bfile/ESITE.NEW \
              rinex/site092a.05o rinex/site092a.05n bfile/BSITEA.001 bfile/ESITEA.001; do
    if ! same_output "$here/$file" "$samples/linux/$file"; then
      echo "FAILED: $folder/$file differs from the Linux build's"
      failed=1
    fi
  done
  hidden="$(cd "$here" && find . -name '.*' ! -name . | tr '\n' ' ')"
  if [ -n "$hidden" ]; then
    echo "FAILED: left behind in $folder: $hidden"
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
echo "Windows sample joins in plain, Greek, Japanese and German folders match the Linux build's"

# The zip of splicer-cli.exe, unpacked into an empty folder and used there.
"$top/scripts/package-windows-check.sh"
echo "Windows stage: $((SECONDS - started)) s"
