#!/usr/bin/env bash
# usage: decode_i2c_lines.sh COMMAND...
#
# Runs dump_i2c_lines and has sigrok read its dumps, so that the driver and the model cannot agree
# on a protocol that is not I2C.
set -euo pipefail

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
"$@"

expect() {
  local found
  found=$(sigrok-cli -I vcd -i "$1.vcd" -P i2c:scl=scl:sda=sda:address_format=unshifted \
    -A i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write |
    sed -e 's/^i2c-1: //' -e '/^\(Read\|Write\)$/d' -e 's/^\(Address\|Data\) //' | paste -sd ' ')
  diff --label "$1, wanted" --label "$1, decoded" -u <(echo "${*:2}") <(echo "$found")
}

write='Start write: 8A ACK write: 7A ACK write: 55 ACK Stop'
expect fast_write "$write"
expect timed_write "$write"
expect register_read 'Start write: A0 ACK write: 04 ACK Start repeat read: A1 ACK read: 4B NACK Stop'
expect device_read 'Start read: 15 ACK read: AB ACK Stop'
failed='Start write: 44 NACK write: 12 NACK write: 34 NACK Stop'
expect failed_write "$failed" "$failed" "$failed"
