#!/usr/bin/env bash
# Every page in man/: mandoc finds nothing to warn about.
source "$(dirname "$0")/lib.sh"
need_tools mandoc

for page in "$SOURCE_DIR"/man/*.1; do
  report=$(mandoc -T lint -W warning "$page" 2>&1) || true
  [ -z "$report" ] || fail "$report"
done

finish
