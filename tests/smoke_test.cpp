/*
 * Runs both converters as separate processes on one generated dump in a shared temporary
 * directory, then checks their exit status, error output and result files.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {

// Status 255 with empty stderr is the expected outcome here, not 0. The G64 is checked by size
// only, the D64 byte for byte.
TEST(Smoke, FixtureDiskConvertsCleanly)
{
    const DiskId id = {0x41, 0x42};
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(id, 42, true));
    const auto g = fixture::run(MAKEG64_PATH, {"disk.raw"}, dir.path);
    EXPECT_EQ(g.status, 255);
    EXPECT_EQ(g.err, "");
    EXPECT_EQ(fixture::read_file(dir.path / "disk.G64").size(), 333744u);
    const auto d = fixture::run(MAKED64_PATH, {"disk.raw"}, dir.path);
    EXPECT_EQ(d.status, 255);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(fixture::read_file(dir.path / "disk.d64"), fixture::disk_d64());
}

} // namespace
