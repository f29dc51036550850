#!/usr/bin/env bash
# usage: find_delay_loop.sh OBJDUMP OBJECT...
#
# Each object must hold a loop that does nothing but count. The model's clock cannot show one, and
# without it the fast transfers outrun a real board's chips.
set -euo pipefail
objdump=$1
shift

for object; do
  "$objdump" -d --no-show-raw-insn "$object" | awk '
    $2 ~ /^j/ && ($3 ":") in counting { found = 1 }
    $2 ~ /^(add|sub|inc|dec|cmp)l?$/ { counting[$1]; next }
    { split("", counting) }
    END { exit !found }' || { echo "no delay loop in $object" && exit 1; }
done
