#!/usr/bin/env bash
# `cpack -G DEB`: the packages gcrdump and libgcrdump-dev, with the
# dependencies found from the binaries; the programs, extracted with
# dpkg-deb -x, run from there; each package has its copyright file and its
# changelog, pages and changelogs are compressed with gzip -9n; lintian
# reports no error, and every warning it leaves is named in the README.
source "$(dirname "$0")/lib.sh"
need_tools dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian

packages=$scratch/packages
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$packages" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; finish; }
arch=$(dpkg --print-architecture)
programs_deb=$packages/gcrdump_${VERSION}_$arch.deb
library_deb=$packages/libgcrdump-dev_${VERSION}_$arch.deb
expect_same "packages made" "$(cd "$packages" && ls -- *.deb)" \
  "$(basename "$programs_deb")"$'\n'"$(basename "$library_deb")"
[ -f "$programs_deb" ] && [ -f "$library_deb" ] || finish

depends=$(dpkg-deb -f "$programs_deb" Depends)
[[ $depends == *libc6* ]] || fail "gcrdump: Depends [$depends] was not found from the binaries"
expect_same "gcrdump: maintainer" "$(dpkg-deb -f "$programs_deb" Maintainer)" \
  "The gcrdump developers <devel@gcrdump.invalid>"

root=$scratch/root
dpkg-deb -x "$programs_deb" "$root"
dpkg-deb -x "$library_deb" "$root"
run_programs "$root/usr/bin"
expect_same "pages in usr/share/man/man1/" "$(ls "$root/usr/share/man/man1")" \
  "$(programs_with_pages | sed 's/$/.1.gz/' | sort)"

# gzip -9n: no file name, no time stamp (bytes 3 to 7 zero), "maximum
# compression" (byte 8 is 2); the same bytes from build to build.
gzip_header() { od -A n -t x1 -N 9 "$1" | tr -d ' \n'; }
for package in gcrdump libgcrdump-dev; do
  doc=$root/usr/share/doc/$package
  [ -s "$doc/copyright" ] || fail "$package: no usr/share/doc/$package/copyright"
  [ -s "$doc/changelog.gz" ] || { fail "$package: no usr/share/doc/$package/changelog.gz"; continue; }
  gzip -dc "$doc/changelog.gz" > "$scratch/changelog-$package"
  expect_same "$package: version of the changelog's last entry" \
    "$(dpkg-parsechangelog -l "$scratch/changelog-$package" -S Version)" "$VERSION"
done
for file in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/doc/*/changelog.gz; do
  expect_same "gzip header of ${file#"$root"/}" "$(gzip_header "$file")" 1f8b08000000000002
done

# lintian: no error; each warning left is one the README names and explains.
lintian --no-cfg "$programs_deb" "$library_deb" > "$scratch/lintian.log" 2> /dev/null || true
cat "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then
  fail "lintian reports errors"
fi
for tag in $(sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' "$scratch/lintian.log" | sort -u); do
  grep -qF "\`$tag\`" "$SOURCE_DIR/README.md" || fail "lintian warning $tag is not named in README.md"
done

finish
