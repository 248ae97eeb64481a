#!/usr/bin/env bash
# The installed gcrdump.pc: a one-file program compiled and linked with
# nothing but what `pkg-config --cflags --libs gcrdump` gives reads the
# example dump's tracks as makeg64 does.
source "$(dirname "$0")/lib.sh"
need_tools pkg-config

prefix=$scratch/prefix
install_into "$prefix"
export PKG_CONFIG_PATH=$prefix/$LIBDIR/pkgconfig

expect_same "pkg-config --modversion" "$(pkg-config --modversion gcrdump)" "$VERSION"
# The library needs C++20; pkg-config leaves the choice of standard to the
# program, as for any C++ library.
# shellcheck disable=SC2046,SC2086 # pkg-config gives words
"$CXX" -std=c++20 $sanitize_flags $(pkg-config --cflags gcrdump) "$SOURCE_DIR/tests/consumer/track_length.cpp" \
  $(pkg-config --libs gcrdump) -o "$scratch/track_length" || { fail "does not compile and link"; finish; }
check_track_lengths "$prefix/$BINDIR" "$scratch/track_length"

finish
