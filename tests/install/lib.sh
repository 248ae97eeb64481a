# Sourced by the install and package tests: the tools a test needs, a
# scratch folder, checks that count failures, and the runs that every
# installed program must pass on the example dump.
#
# The tests get their places from the environment: SOURCE_DIR, BUILD_DIR,
# the install folders BINDIR, LIBDIR, INCLUDEDIR, DATAROOTDIR and MANDIR
# (relative to a prefix), VERSION, CXX, and SANITIZE (empty, or the
# sanitizers the build was made with, which a program linking the
# installed libraries needs too).
set -euo pipefail
export LC_ALL=C

# Ends the test as skipped (status 77) when one of the tools is missing;
# where CI is set every tool must be there, and a missing one fails it.
need_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ -n "${CI:-}" ]; then
    echo "FAILED: not installed, and CI is set: ${missing[*]}" >&2
    exit 1
  fi
  echo "SKIPPED: not installed: ${missing[*]} (apt-get install mandoc lintian dpkg-dev pkg-config)"
  exit 77
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gcrdump-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# expect_same WHAT ACTUAL EXPECTED
expect_same() {
  [ "$2" = "$3" ] || fail "$1: got [$2], expected [$3]"
}
# Ends the test, failed when any check failed.
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "passed"
}

# Installs the build tree into prefix $1.
install_into() {
  cmake --install "$BUILD_DIR" --prefix "$1" > "$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAILED: cmake --install" >&2; exit 1; }
}

# Compiler and linker flags for a program that links the installed
# libraries.
sanitize_flags=${SANITIZE:+-fsanitize=$SANITIZE}

# The names of the programs that have a page in the source tree's man/.
programs_with_pages() {
  local page
  for page in "$SOURCE_DIR"/man/*.1; do
    basename "$page" .1
  done
}

# What every installed program must do on a copy of the example dump, one
# row per program: the arguments, the exit status, and the file it writes
# with its size in bytes ("any": some bytes). The converters end with 255
# on every path, a complete conversion included.
RUN_CASES=(
  "makeg64|disk.raw|255|disk.G64 333744"
  "maked64|disk.raw|255|disk.d64 174848"
  "dumpinfo|--svg disk.svg disk.raw|0|disk.svg any"
  "gcrdump|d64 disk.raw|0|disk.d64 174848"
)

# Runs every program found in folder $1 by its row: status, a silent
# standard error and the file; a program without a row fails.
run_programs() {
  local bindir=$1 program row args status file size dir r
  for program in $(ls "$bindir"); do
    row=
    for r in "${RUN_CASES[@]}"; do
      [ "${r%%|*}" = "$program" ] && row=$r
    done
    if [ -z "$row" ]; then
      fail "$program: no row in RUN_CASES (tests/install/lib.sh)"
      continue
    fi
    IFS='|' read -r _ args status file <<< "$row"
    read -r file size <<< "$file"
    dir=$scratch/run-$program
    mkdir -p "$dir"
    cp "$SOURCE_DIR/examples/disk.raw" "$dir/"
    # shellcheck disable=SC2086 # the row's arguments are words
    (cd "$dir" && "$bindir/$program" $args > stdout 2> stderr) && r=0 || r=$?
    expect_same "$program: exit status" "$r" "$status"
    expect_same "$program: standard error" "$(cat "$dir/stderr")" ""
    if [ ! -s "$dir/$file" ]; then
      fail "$program: wrote no $file"
    elif [ "$size" != any ]; then
      expect_same "$program: size of $file" "$(stat -c %s "$dir/$file")" "$size"
    fi
  done
}

# The revolution lengths that makeg64 in folder $1 prints for the example
# dump's tracks 1, 18, 25 and 31 (one of each speed zone) must be what
# program $2 prints when run as `$2 DUMP TRACK`.
check_track_lengths() {
  local makeg64=$1/makeg64 program=$2 track expected
  mkdir -p "$scratch/lengths"
  cp "$SOURCE_DIR/examples/disk.raw" "$scratch/lengths/"
  (cd "$scratch/lengths" && "$makeg64" disk.raw > progress 2>&1) || true
  for track in 1 18 25 31; do
    expected=$(sed -n "s/^Track: *$track - track length: *\([0-9]*\)$/\1/p" "$scratch/lengths/progress")
    [ -n "$expected" ] || fail "makeg64 printed no length for track $track"
    expect_same "track $track" "$("$program" "$scratch/lengths/disk.raw" "$track")" "$expected"
  done
}
