#!/usr/bin/env bash
# Tests the bash completion of splicer-cli: a table of command lines and what
# they complete to, then (in step with `splicer-cli --help', as
# completion_options.cmake reads it) every option completes to itself and
# every option with a set of values completes to that set.
#   completion_test.sh COMPLETION_FILE OPTION... -- OPTION=VALUE,VALUE...
set -uo pipefail
completion=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
choices=("$@")

# shellcheck source=/dev/null
source "$completion" || { echo "FAILED: $completion cannot be read"; exit 1; }

# What completing the last word of the words given offers, sorted, one line.
complete_words() {
  COMP_WORDS=(splicer-cli "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _splicer_cli
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}

failed=0
expect() {  # expect "OFFERED" WORD...
  local want=$1 got
  shift
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "FAILED: splicer-cli $* <TAB> offers '$got', not '$want'"
    failed=1
  fi
}

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch site0920.05o site0921.05o site0920.05n BSITEA.001
mkdir 'sub folder'

# Word completed (after the words before it)     offered
expect '--type'                                  --ty
expect '--no-crx'                                --no
expect '--compress --crx'                        --c
expect 'auto b rinex'                            -t ''
expect 'rinex'                                   --type r
expect 'rinex'                                   --type = ri
expect 'auto b rinex'                            --type =
expect 'Z bz2 gz none'                           -z ''
expect 'bz2'                                     --compress b
expect 'keep-first'                              --overlap k
expect ''                                        -g ''
expect ''                                        --max-gap 1
expect 'site0920.05n site0920.05o'               -o site0920
expect 'site0920.05n site0920.05o site0921.05o'  -q site09
expect 'BSITEA.001'                              -o joined BSITE
expect 'sub folder'                              sub
expect ''                                        nothing-like-this

for option in "${options[@]}"; do
  case " $(complete_words "$option") " in
    *" $option "*) ;;
    *) echo "FAILED: splicer-cli --help shows $option; the completion does not offer it"; failed=1 ;;
  esac
done
for choice in "${choices[@]}"; do
  option=${choice%%=*}
  want=$(tr , '\n' <<<"${choice#*=}" | LC_ALL=C sort | paste -sd' ')
  expect "$want" "$option" ''
done

if [ $failed -ne 0 ]; then exit 1; fi
echo "completion: table and ${#options[@]} options, ${#choices[@]} value sets of the help: all offered"
