#!/bin/sh
# usage: make_fpga_file.sh DESIGN_NAME FIRST_BYTE FILE
#
# Writes a placeholder FPGA file, with the bit stream that chips/lca.h accepts.
set -eu

length=300
byte() { printf "\\$(($1 / 64 % 4))$(($1 / 8 % 8))$(($1 % 8))"; }

{
  printf '%s' "$1"
  head -c $((36 - ${#1})) /dev/zero
  byte $((length % 256))
  byte $((length / 256))
  for i in $(seq 0 $((length - 1))); do byte $(($2 + 37 * i + i / 7)); done
} >"$3"
