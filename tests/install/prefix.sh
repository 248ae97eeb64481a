#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the programs, each with its page,
# the documents, the library's headers, archives, CMake package and
# pkg-config file, nothing else in bin/; every header compiles on its own;
# the programs run from the prefix; and another project built against it
# with find_package(gcrdump) reads the example dump's tracks as makeg64 does.
source "$(dirname "$0")/lib.sh"

prefix=$scratch/prefix
install_into "$prefix"

# bin/ holds exactly the programs that have a page, and each page is there:
# no test or corpus tool is installed, and no program lacks its page.
expect_same "programs in $BINDIR/" "$(ls "$prefix/$BINDIR")" "$(programs_with_pages | sort)"
expect_same "pages in $MANDIR/man1/" "$(ls "$prefix/$MANDIR/man1")" "$(programs_with_pages | sed 's/$/.1/' | sort)"

# Files whose presence is the point, by package.
for file in \
  "$DATAROOTDIR/doc/gcrdump/README.md" \
  "$DATAROOTDIR/doc/gcrdump/LICENSE" \
  "$DATAROOTDIR/doc/gcrdump/copyright" \
  "$DATAROOTDIR/doc/gcrdump/changelog" \
  "$DATAROOTDIR/doc/libgcrdump-dev/copyright" \
  "$DATAROOTDIR/doc/libgcrdump-dev/changelog" \
  "$LIBDIR/libgcrdump-gcr.a" \
  "$LIBDIR/libgcrdump-dump.a" \
  "$LIBDIR/cmake/gcrdump/gcrdumpConfig.cmake" \
  "$LIBDIR/cmake/gcrdump/gcrdumpConfigVersion.cmake" \
  "$LIBDIR/pkgconfig/gcrdump.pc"; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done

# The public headers, and only they, under include/gcrdump/, each one
# compiling on its own with nothing but that folder on the include path.
public_headers=$(cd "$SOURCE_DIR/lib" && ls -- */*.hpp | grep -v -- '-internal\.hpp$')
expect_same "headers in $INCLUDEDIR/gcrdump/" \
  "$(cd "$prefix/$INCLUDEDIR/gcrdump" && find . -type f | sed 's|^\./||' | sort)" "$public_headers"
for header in $public_headers; do
  echo "#include \"$header\"" | "$CXX" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
    -I "$prefix/$INCLUDEDIR/gcrdump" -x c++ - || fail "$header does not compile on its own"
done

run_programs "$prefix/$BINDIR"

# The consumer project, configured, built and run against the prefix.
consumer=$scratch/consumer
cmake -S "$SOURCE_DIR/tests/consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DGCRDUMP_VERSION="$VERSION" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_CXX_FLAGS="$sanitize_flags" -DCMAKE_EXE_LINKER_FLAGS="$sanitize_flags" > "$scratch/consumer.log" ||
  { cat "$scratch/consumer.log"; fail "the consumer project does not configure"; finish; }
cmake --build "$consumer" > "$scratch/consumer-build.log" ||
  { cat "$scratch/consumer-build.log"; fail "the consumer project does not build"; finish; }
check_track_lengths "$prefix/$BINDIR" "$consumer/track_length"

finish
