#!/usr/bin/env bash
# usage: restore_fails.sh FIRST SECOND COMMAND...
#
# Runs a driver target's replay on inputs of one start, with the server's first restore failing
# after it has answered FIRST: whether the next input or the end of the run finds that out, the run
# fails and keeps FIRST as its find, and nothing else. Where the servers fork a child for each
# input, there is no restore to fail, and the test reports itself skipped.
set -euo pipefail
first=$1 second=$2
shift 2

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"

expect_first_kept() {
  rm -f crash-*
  local status=0
  KDFUZZ_BREAK_RESTORE=1 "$@" >output 2>&1 || status=$?
  # CTest's code for a test that ran without checking what it is for.
  if grep -q "fork a child for each input" output; then exit 77; fi
  if ((status == 0)); then
    echo "a failed restore after $(basename "$first") passed:" && cat output && return 1
  fi
  local kept=(crash-*)
  if ((${#kept[@]} != 1)) || ! cmp -s "${kept[0]}" "$first"; then
    echo "the run keeps ${kept[*]} instead of $(basename "$first"):" && cat output && return 1
  fi
  grep -q "in its restore after an input that passed; that input is kept in $folder/${kept[0]}" output
}

expect_first_kept "$@" "$first" "$second"
expect_first_kept "$@" "$first"
