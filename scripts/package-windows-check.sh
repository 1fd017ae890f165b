#!/usr/bin/env bash
# Checks the Windows zip (scripts/package-windows.sh) as a user would use it:
# unpacks it into an empty folder, and runs the sample joins under wine with
# the unpacked splicer-cli.exe, started from that folder with nothing of the
# build tree on wine's path (WINEPATH unset) and the zip's DLLs loaded in
# place of wine's own, so that a DLL missing from the zip fails it. The outputs must be the Linux build's (build/, or
# $SPLICER_BUILD_DIR), byte for byte but the minute of the join in the RINEX
# "PGM / RUN BY / DATE" line. scripts/test-windows.sh runs it with its wine
# set up; alone it sets up the same wine.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
source "$top/scripts/windows-env.sh"
build="${SPLICER_BUILD_DIR:-$top/build}"
winbuild="${SPLICER_WINDOWS_BUILD_DIR:-$top/build-windows}"

zip="$("$top/scripts/package-windows.sh" | tail -n 1)"
name="$(basename "$zip" .zip)"
cmake --build "$build" --target splicer-cli splicer-gen >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "${WINEPREFIX:-}" ]; then  # run alone, not by scripts/test-windows.sh
  wine_up "$winbuild"
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fi
unset WINEPATH
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
here="$work/unpacked/$name"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# One folder, and in it the program, the README and DLLs, nothing else.
[ "$(ls -A "$work/unpacked")" = "$name" ] || fail "the zip does not hold the one folder $name: $(ls -A "$work/unpacked")"
[ -f "$here/splicer-cli.exe" ] && [ -f "$here/README.md" ] || fail "the zip lacks splicer-cli.exe or README.md"
others="$(cd "$here" && ls -A | grep -v -x -e splicer-cli.exe -e README.md | grep -v -i '\.dll$' || true)"
[ -z "$others" ] || fail "the zip holds besides: $others"

# wine has DLLs of its own that Windows lacks (zlib1.dll): every DLL that the
# program or a DLL of the zip needs and that is no Windows system DLL must be
# loaded from the zip's folder ("=n", native only), or not at all.
# Checked first without wine, which does not fail on a missing DLL but waits.
overrides="${WINEDLLOVERRIDES:-}"
for file in "$here"/*.exe "$here"/*.dll; do
  [ -f "$file" ] || continue
  while IFS= read -r dll; do
    is_system_dll "$dll" && continue
    [ -n "$(find "$here" -maxdepth 1 -iname "$dll")" ] || fail "$(basename "$file") needs $dll, which the zip lacks"
    overrides="${overrides:+$overrides;}${dll%.*}=n"
  done < <(windows_imports "$file")
done
[ $failed -eq 0 ] || exit 1
export WINEDLLOVERRIDES="$overrides"

# The sample sets, joined by the Linux build and by the unpacked program.
"$build/tools/splicer-gen" sample "$work/linux" >/dev/null
cp -r "$work/linux" "$here/samples"
(cd "$work/linux/rinex" && "$build/cli/splicer-cli" -q -o site092.05o site092a40.05o site092a.05o site092a20.05o)
(cd "$work/linux/bfile" && "$build/cli/splicer-cli" -q -o BSITE.NEW BSITEC.001 BSITEA.001 BSITEB.001)
cd "$here"
said="$(wine_run ./splicer-cli.exe --version | tr -d '\r')" || fail "splicer-cli.exe --version did not run"
[ "$said" = "$("$build/cli/splicer-cli" --version)" ] || fail "splicer-cli.exe --version says '$said'"
wine_run ./splicer-cli.exe -q -o 'samples\rinex\site092.05o' \
  'samples\rinex\site092a40.05o' 'samples\rinex\site092a.05o' 'samples\rinex\site092a20.05o' ||
  fail "splicer-cli.exe: the RINEX sample join failed"
wine_run ./splicer-cli.exe -q -o 'samples\bfile\BSITE.NEW' \
  'samples\bfile\BSITEC.001' 'samples\bfile\BSITEA.001' 'samples\bfile\BSITEB.001' ||
  fail "splicer-cli.exe: the B-file sample join failed"
for file in rinex/site092.05o rinex/site092.05n bfile/BSITE.NEW bfile/ESITE.NEW; do
  if [[ $file == *.05o ]]; then
    cmp -s <(grep -v 'PGM / RUN BY / DATE' "samples/$file") <(grep -v 'PGM / RUN BY / DATE' "$work/linux/$file")
  else
    cmp -s "samples/$file" "$work/linux/$file"
  fi || fail "the unpacked splicer-cli.exe wrote $file otherwise than the Linux build"
done

[ $failed -eq 0 ] || exit 1
dlls="$(cd "$here" && ls | grep -i '\.dll$' | paste -sd' ' || true)"
echo "Windows zip $(basename "$zip") (DLLs: ${dlls:-none needed}): the sample joins under wine from an empty folder match the Linux build's"
