#!/usr/bin/env bash
# The package stage of CI: builds the Debian package (scripts/package.sh,
# reusing the Release build in build/), installs it with `apt install
# ./splicer_*.deb` as a user would, and checks the installed tool:
# splicer-cli --version and the sample joins run from /usr/bin and give the
# build's outputs, both programs find their libraries, man finds both pages,
# the bash completion and the menu entry are in place, and lintian reports no
# error (but about the licence, which is not chosen yet). Then it purges the
# package and checks that none of its files is left. Runs as root (or with
# sudo); a splicer package installed before is purged first.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SPLICER_BUILD_DIR:-$top/build}"
started=$SECONDS
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# An apt command, its output shown only when it fails.
apt_quiet() {
  local log
  log="$(mktemp)"
  if ! DEBIAN_FRONTEND=noninteractive $sudo "$@" -y -o Dpkg::Use-Pty=0 >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "FAILED: $*"
    return 1
  fi
  rm -f "$log"
}

"$top/scripts/setup.sh" man-db lintian desktop-file-utils
deb="$("$top/scripts/package.sh" | tail -n 1)"
version="$(dpkg-deb -f "$deb" Version)"
echo "Package: $(basename "$deb"), depends on: $(dpkg-deb -f "$deb" Depends)"

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# lintian: no error, except about the licence.
lintian_out="$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
[ -z "$lintian_out" ] || echo "$lintian_out"
errors="$(grep '^E: ' <<<"$lintian_out" | grep -Eiv 'licen[cs]e|copyright' || true)"
[ -z "$errors" ] || fail "lintian reports errors: $errors"

# Install as a user would, from the package's own folder (apt wants ./).
if dpkg-query -W -f='${Status}' splicer 2>/dev/null | grep -q 'ok installed'; then
  echo "Purging the splicer package installed before"
  apt_quiet apt-get purge splicer
fi
work="$(mktemp -d)"
chmod 755 "$work"  # apt's download user reads the package from here
cp "$deb" "$work/"
trap '$sudo dpkg --purge splicer >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
(cd "$work" && apt_quiet apt install "./$(basename "$deb")")
files="$(dpkg -L splicer)"

[ "$(command -v splicer-cli)" = /usr/bin/splicer-cli ] || fail "splicer-cli is not /usr/bin/splicer-cli"
said="$(/usr/bin/splicer-cli --version)"
[ "$said" = "$("$build/cli/splicer-cli" --version)" ] && [[ "$said" == "splicer-cli $version"* ]] ||
  fail "/usr/bin/splicer-cli --version says '$said'"
for program in /usr/bin/splicer-cli /usr/bin/splicer; do
  missing="$(ldd "$program" | grep 'not found' || true)"
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done

# The sample joins (scripts/sample.sh) by the installed splicer-cli, in a
# folder of their own, compared with the build's outputs.
"$build/tools/splicer-gen" sample "$work/built" >/dev/null
cp -r "$work/built" "$work/installed"
for where in built installed; do
  cli="$build/cli/splicer-cli"
  [ $where = installed ] && cli=/usr/bin/splicer-cli
  (cd "$work/$where/rinex" && "$cli" -q -o site092.05o site092a40.05o site092a.05o site092a20.05o) ||
    fail "$cli: the RINEX sample join failed"
  (cd "$work/$where/bfile" && "$cli" -q -o BSITE.NEW BSITEC.001 BSITEA.001 BSITEB.001) ||
    fail "$cli: the B-file sample join failed"
done
for file in rinex/site092.05o rinex/site092.05n bfile/BSITE.NEW bfile/ESITE.NEW; do
  if [[ $file == *.05o ]]; then  # all but the minute of the join in "PGM / RUN BY / DATE"
    cmp -s <(grep -v 'PGM / RUN BY / DATE' "$work/installed/$file") <(grep -v 'PGM / RUN BY / DATE' "$work/built/$file")
  else
    cmp -s "$work/installed/$file" "$work/built/$file"
  fi || fail "the installed splicer-cli wrote $file otherwise than the build's"
done

# Manual pages, completion, menu entry and icon.
for page in splicer-cli splicer; do
  [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] ||
    fail "man -w $page finds '$(man -w "$page" 2>&1)'"
done
MANWIDTH=80 man splicer-cli 2>/dev/null | grep -q -- '--max-gap' || fail "man splicer-cli does not show --max-gap"
completion=/usr/share/bash-completion/completions/splicer-cli
bash -c "source $completion && complete -p splicer-cli" >/dev/null 2>&1 ||
  fail "$completion does not set up the completion of splicer-cli"
desktop-file-validate /usr/share/applications/splicer.desktop || fail "the menu entry is not valid"
[ -f /usr/share/icons/hicolor/scalable/apps/splicer.svg ] || fail "the icon is not installed"

# Removed, nothing of it stays: every file gone, and every folder of the
# package either gone or another package's.
apt_quiet apt-get purge splicer
status="$(dpkg-query -W -f='${Status}' splicer 2>/dev/null || true)"
[ -z "$status" ] || [[ "$status" == *not-installed ]] || fail "after apt purge the package is '$status'"
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != /. ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || fail "left behind by apt purge: folder $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "left behind by apt purge: $path"
  fi
done <<<"$files"

[ $failed -eq 0 ] || exit 1
echo "$(wc -l <<<"$files") paths installed by $(basename "$deb"), checked and removed again; lintian clean"
echo "Package stage: $((SECONDS - started)) s"
