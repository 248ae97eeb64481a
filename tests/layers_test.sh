#!/bin/sh
# The layers of the tree, checked on its sources: the libraries in lib/
# include nothing of the programs and write to no stream; each program
# includes no other program's headers, only the libraries' public ones
# and the modules the programs share (support, dumpreport, catalogue).
set -eu
root=${1:?usage: layers_test.sh SOURCE_DIR}
cd "$root"
failed=0
fail() {
    echo "layers: $*" >&2
    failed=1
}

programs=$(ls programs | grep -v -x -e support -e dumpreport -e catalogue)
shared="support dumpreport catalogue"

# The libraries: no program's header, no stream.
if grep -rn -E '#include "(support|dumpreport|'"$(echo $programs | tr ' ' '|')"')[/"]' lib; then
    fail "a library includes a program's header"
fi
if grep -rn -E '\b(std::)?(printf|fprintf|fputs|puts|fwrite|fopen|cout|cerr)\b|FILE\*|<cstdio>|<iostream>' lib; then
    fail "a library writes to a stream"
fi

# Each program: its own headers, the shared modules' and the libraries'.
for p in $programs $shared; do
    grep -rhn -o -E '#include "[^"]+"' "programs/$p" | sed 's/.*#include "//; s/"$//' | sort -u | while read -r inc; do
        case "$inc" in
            gcr/*-internal.hpp | dump/*-internal.hpp) echo "layers: programs/$p includes the library internal $inc" >&2; exit 1 ;;
            gcr/* | dump/*) ;;
            support/*) ;;
            dumpreport/* | catalogue/*) [ "$p" != support ] || { echo "layers: support includes $inc" >&2; exit 1; } ;;
            */*) echo "layers: programs/$p includes $inc" >&2; exit 1 ;;
            *) [ -f "programs/$p/$inc" ] || { echo "layers: programs/$p includes $inc, not its own" >&2; exit 1; } ;;
        esac
    done || failed=1
done

[ "$failed" = 0 ] && echo "layers: lib/ and programs/ keep to their layers"
exit "$failed"
