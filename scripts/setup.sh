#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the sample
# join need. Idempotent: asks apt only for what is missing, and refreshes the
# package lists only when something must be installed. Packages given as
# arguments are installed as well (scripts/setup-windows.sh).
set -euo pipefail

packages=(
  cmake g++ make            # build
  libgtest-dev              # tests
  libcli11-dev              # the command line
  qt6-base-dev              # the dialog application (Qt 6 Widgets, Qt Test)
  rtklib                    # convbin, for the RINEX interop tests
  zlib1g-dev libbz2-dev     # gzip and bzip2 streams
  ncompress bzip2           # the usual programs of .Z and .bz2, read and written in the tests
  locales                   # a German locale: numbers in headers whatever the locale
  groff-base desktop-file-utils  # the tests of the manual pages and the menu entry
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The locale the header tests switch to (a comma for the decimal point).
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Making the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
