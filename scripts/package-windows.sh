#!/usr/bin/env bash
# Makes the Windows zip of the command line,
# splicer-cli-VERSION-windows-x86_64.zip, in build-windows/package/ (or
# $SPLICER_WINDOWS_BUILD_DIR/package/) and prints its path. The zip holds one
# folder of the same name with splicer-cli.exe, every DLL it needs that is
# not a Windows system DLL (zlib1.dll), and README.md. The DLLs are found
# with objdump -p, following the DLLs they need in turn, in the mingw-w64
# sysroot; a DLL that is neither there nor a Windows system DLL stops the
# script. Cross-builds
# first (scripts/build-windows.sh, reused when built).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
winbuild="${SPLICER_WINDOWS_BUILD_DIR:-$top/build-windows}"
triplet=x86_64-w64-mingw32
# shellcheck source=windows-env.sh
source "$top/scripts/windows-env.sh"

"$top/scripts/setup-windows.sh"
"$top/scripts/build-windows.sh" >/dev/null

# The version that configuring wrote from project(Splicer VERSION ...).
version="$(sed -n 's/^#define SPLICER_VERSION "\(.*\)"$/\1/p' "$winbuild/version/splicer_version.h")"
[ -n "$version" ] || { echo "FAILED: no version in $winbuild/version/splicer_version.h" >&2; exit 1; }
name="splicer-cli-$version-windows-x86_64"

# Where the DLLs of the cross compiler and its libraries are.
sysroot_dirs=(/usr/$triplet/bin /usr/$triplet/lib)
for dir in /usr/lib/gcc/$triplet/*-posix; do [ -d "$dir" ] && sysroot_dirs+=("$dir"); done

# The sysroot's file of a DLL name (letter case ignored), or nothing.
find_dll() {
  find "${sysroot_dirs[@]}" -maxdepth 1 -type f -iname "$1" 2>/dev/null | head -n 1
}

staging="$winbuild/package/$name"
rm -rf "$staging" "$winbuild/package/$name.zip"
mkdir -p "$staging"
cp "$winbuild/cli/splicer-cli.exe" "$staging/"
"$triplet-strip" "$staging/splicer-cli.exe"
cp "$top/README.md" "$staging/"

# Every file to look into, and what each needs, until nothing new is needed.
queue=("$staging/splicer-cli.exe")
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while IFS= read -r dll; do
    key="${dll,,}"
    [ -n "$dll" ] && [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    is_system_dll "$dll" && continue
    found="$(find_dll "$dll")"
    if [ -z "$found" ]; then
      echo "FAILED: $(basename "$file") needs $dll, which is neither in the mingw-w64 sysroot nor a Windows system DLL" >&2
      exit 1
    fi
    cp "$found" "$staging/"
    queue+=("$staging/$(basename "$found")")
  done < <(windows_imports "$file")
done

# A zip with the same bytes for the same files: fixed times, sorted names.
(cd "$winbuild/package" &&
  find "$name" -type f | LC_ALL=C sort >"$name.files" &&
  cmake -E tar cf "$name.zip" --format=zip "--mtime=2000-01-01 00:00:00 UTC" --files-from="$name.files" &&
  rm "$name.files")
echo "$winbuild/package/$name.zip"
