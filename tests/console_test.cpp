// A console that is gone, end to end: the built programs run with standard
// output sent to a full device, to a pipe whose reader has already left, or
// closed outright, and their files compared with those of a run whose
// output went to a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

using fixture::Bytes;
using fixture::Output;

constexpr DiskId ID = {0x41, 0x42};
constexpr int EXIT_STATUS = 255;
// Sectors kept of each track but 18: the long gap after them has no sync,
// so maked64 prints "no sync for N" for every sector of those tracks, far
// more progress than a stdio buffer holds.
constexpr int SECTORS_KEPT = 10;

// The fixture disk with every track but 18 (which gives the ID) written
// only half.
Bytes half_written_disk()
{
    std::vector<fixture::DumpBlock> blocks = fixture::disk_blocks(ID);
    for (int t = 1; t <= 35; ++t) {
        if (t == 18)
            continue;
        std::vector<Bytes> sectors;
        for (int s = 0; s < SECTORS_KEPT; ++s)
            sectors.push_back(fixture::sector_image(fixture::disk_data_block(t, s), t, s, ID));
        const std::size_t length = fixture::zone_length(fixture::zone_of_track(t));
        blocks[static_cast<std::size_t>(t - 1)] = fixture::track_block(t, fixture::track_from_sectors(sectors, length));
    }
    return fixture::build_dump(blocks);
}

struct Gone {
    const char* name;
    Output output;
};
const Gone GONE[] = {
    {"full device", Output::full_device},
    {"pipe closed by its reader", Output::closed_pipe},
    {"standard output closed", Output::closed},
};

// What a run left: its status, its standard error and the one file it writes.
struct Left {
    int status;
    std::string err;
    Bytes file;
};

Left run_in(const fixture::TempDir& dir, const char* program, const std::vector<std::string>& args, const char* file,
            Output output)
{
    std::filesystem::remove(dir.path / file);
    const auto r = fixture::run(program, args, dir.path, output);
    return {r.status, r.err, fixture::read_file(dir.path / file)};
}

// The converters: the image as with output to a file, status 255, and not
// a word about the console.
TEST(Console, ConvertersWriteTheirImageWhateverBecameOfTheConsole)
{
    struct Converter {
        const char* program;
        const char* image;
    };
    const Converter converters[] = {{MAKEG64_PATH, "disk.G64"}, {MAKED64_PATH, "disk.d64"}};
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", half_written_disk());
    for (const auto& c : converters) {
        SCOPED_TRACE(c.program);
        const Left reference = run_in(dir, c.program, {"disk.raw"}, c.image, Output::captured);
        ASSERT_EQ(reference.err, "");
        ASSERT_FALSE(reference.file.empty());
        for (const auto& gone : GONE) {
            SCOPED_TRACE(gone.name);
            const Left left = run_in(dir, c.program, {"disk.raw"}, c.image, gone.output);
            EXPECT_EQ(left.status, EXIT_STATUS);
            EXPECT_EQ(left.err, "");
            EXPECT_TRUE(left.file == reference.file) << "image of " << left.file.size() << " bytes";
        }
    }
}

// dumpinfo: its report is its product, so a report that did not reach the
// console is a failure it tells; the map comes out whole all the same.
TEST(Console, DumpinfoTellsOfALostReportAndStillDrawsTheMap)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", half_written_disk());
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "table");
        std::vector<std::string> args = {"--svg", "map.svg", "disk.raw"};
        if (json)
            args.insert(args.begin(), "--json");
        const Left reference = run_in(dir, DUMPINFO_PATH, args, "map.svg", Output::captured);
        ASSERT_EQ(reference.status, 1);
        ASSERT_EQ(reference.err, "");
        for (const auto& gone : GONE) {
            SCOPED_TRACE(gone.name);
            const Left left = run_in(dir, DUMPINFO_PATH, args, "map.svg", gone.output);
            EXPECT_EQ(left.status, 2);
            EXPECT_EQ(left.err, "Cannot write the report.\n");
            EXPECT_TRUE(left.file == reference.file) << "map of " << left.file.size() << " bytes";
        }
    }
}

} // namespace
