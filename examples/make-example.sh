#!/usr/bin/env bash
# Regenerates examples/disk.raw, the example dump: a formatted disk with a
# directory and three files, written as a G64 image by Debian's cc1541 and
# read back into a raw track dump (every half track, each revolution from
# its own start) by the project's fixture code.
#
# Needs cc1541 (apt-get install cc1541) and the default build, which makes
# build/default/tests/g64_to_dump.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${G64_TO_DUMP:-$here/../build/default/tests/g64_to_dump}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# 10 PRINT "HELLO, DISK" as a tokenised BASIC program loading at $0801.
printf '\001\010\025\010\012\000\231\040\042HELLO, DISK\042\000\000\000' > hello.prg
# A text file in PETSCII upper case with carriage returns.
printf 'THIS DISK WAS MADE TO SHOW\rMAKEG64 AND MAKED64 AT WORK.\r' > notes.seq
# A binary file long enough to span several sectors and tracks.
for i in $(seq 0 899); do printf '%03d\n' "$i"; done > data.prg

cc1541 -q -n "PRESERVED DISK" -i "PD" \
  -f "hello" -w hello.prg \
  -T SEQ -f "notes" -w notes.seq \
  -f "data" -w data.prg \
  -g disk.g64 disk.d64
"$tool" disk.g64 "$here/disk.raw" 1541 --half-tracks
echo "wrote $here/disk.raw"
