#!/usr/bin/env bash
# usage: check_imports.sh OBJDUMP FOLDER
#
# The real osport32 knows nothing of our names: a wrong ordinal calls another function.
set -euo pipefail
objdump=$1 folder=$2

common='2 5 7 9 10 11 12 13 15 16 17 18 19 20 21 22 24 25 26 27 30 37 45 46 48 53 54 55 56 58 60 64
        _osSetBoardNumber@8 _osSetKernelName@8'

imports() {
  "$objdump" -p "$1" |
    awk '/DLL Name:/ { ours = $3 == "osport32.dll" } NF == 0 { ours = 0 } ours && NF == 3 && !/DLL/' |
    while read -r entry _ name; do
      if [[ $name == '<none>' ]]; then echo $((0x$entry & 0xFFFF)); else echo "$name"; fi
    done
}

check() {
  diff --label "wanted by $1" --label "imported by $1" -u \
    <(printf '%s\n' $2 | sort) <(imports "$folder/$1" | sort)
}

check kdzeta32.dll "$common 47 57"
check kdlx32.dll "$common 47 57"
check kddx32.dll "$common"
