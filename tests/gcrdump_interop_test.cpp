// gcrdump against an independent tool: cc1541 writes a 40-track disk with
// files as a D64 (it writes no G64 of one), the fixture's own sector
// encoder turns that D64 into a dump, and gcrdump d64 must give back
// cc1541's D64, all 40 tracks of it, byte for byte; cc1541's G64 of a
// 35-track disk must give back its D64 of the disk, pass verify as its D64
// does, and hash to the same sectors and to the files cc1541 wrote. cc1541
// is used as a black box; the tests skip when it is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

constexpr const char* CC1541 = "/usr/bin/cc1541";
constexpr std::size_t D64_40_SIZE = 196608;
// Track 18 sector 0 holds the disk ID at 0xA2.
constexpr std::size_t BAM_AT = 91392, BAM_ID_AT = 0xA2;

Bytes file_of(std::size_t size, std::uint32_t seed)
{
    Bytes bytes;
    while (bytes.size() < size) {
        const SectorBuffer block = fixture::data_block(seed++);
        bytes.insert(bytes.end(), block.begin() + 1, block.begin() + 1 + SECTOR_DATA_SIZE);
    }
    bytes.resize(size);
    return bytes;
}

TEST(GcrdumpInterop, GivesBackCc1541sFortyTrackD64)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    fixture::TempDir dir;
    // Enough data to fill the standard tracks and run on to 36 to 40.
    const std::vector<std::pair<std::string, std::size_t>> files = {{"BIG", 160000}, {"MORE", 12000}, {"ONE", 1}};
    std::vector<std::string> args = {"-q", "-4", "-n", "FORTY TRACKS", "-i", "4t"};
    std::uint32_t seed = 1;
    for (const auto& [name, size] : files) {
        fixture::write_file(dir.path / name, file_of(size, seed += 1000));
        args.insert(args.end(), {"-f", name, "-w", name});
    }
    args.push_back("disk40.d64");
    const auto made = fixture::run(CC1541, args, dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    const Bytes theirs = fixture::read_file(dir.path / "disk40.d64");
    ASSERT_EQ(theirs.size(), D64_40_SIZE);

    const DiskId id = {theirs[BAM_AT + BAM_ID_AT], theirs[BAM_AT + BAM_ID_AT + 1]};
    fixture::write_file(dir.path / "disk.raw", fixture::dump_from_d64(theirs, id));
    const auto r = fixture::run(GCRDUMP_PATH, {"d64", "-o", "ours.d64", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "disk.raw -> ours.d64: 40 tracks, 768 sectors, 768 good\n");
    EXPECT_TRUE(fixture::read_file(dir.path / "ours.d64") == theirs) << "D64 differs from cc1541's";
}

// What follows `prefix` on each line of `out` that begins with it.
std::vector<std::string> lines_after(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(prefix))
            found.push_back(line.substr(prefix.size()));
    return found;
}

TEST(GcrdumpInterop, Cc1541sG64GivesBackItsD64AndItsFiles)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    fixture::TempDir dir;
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"hello", 3000}, {"one", 1}, {"exact", 254}, {"big", 60000}};
    // cc1541 writes the ID of -i into the BAM only: its G64's headers carry
    // one of their own, which d64 finds in track 18's record.
    std::vector<std::string> args = {"-q", "-n", "interop", "-i", "ab"};
    std::uint32_t seed = 1;
    for (const auto& [name, size] : files) {
        fixture::write_file(dir.path / name, file_of(size, seed += 1000));
        args.insert(args.end(), {"-f", name, "-w", name});
    }
    args.insert(args.end(), {"-g", "disk.g64", "disk.d64"});
    const auto made = fixture::run(CC1541, args, dir.path);
    ASSERT_EQ(made.status, 0) << made.err;

    auto r = fixture::run(GCRDUMP_PATH, {"d64", "-o", "ours.d64", "disk.g64"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "disk.g64 -> ours.d64: 35 tracks, 683 sectors, 683 good\n");
    EXPECT_TRUE(fixture::read_file(dir.path / "ours.d64") == fixture::read_file(dir.path / "disk.d64"))
        << "D64 differs from cc1541's";

    r = fixture::run(GCRDUMP_PATH, {"verify", "disk.g64", "disk.d64"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    r = fixture::run(GCRDUMP_PATH, {"hash", "disk.g64", "disk.d64"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string d64_sha256 = fixture::run("/usr/bin/sha256sum", {"disk.d64"}, dir.path).out.substr(0, 64);
    EXPECT_EQ(lines_after(r.out, "  sectors "), (std::vector<std::string>{d64_sha256, d64_sha256}));
    std::vector<std::string> expected;
    for (const auto& [name, size] : files) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string digest = fixture::run("/usr/bin/sha256sum", {name}, dir.path).out.substr(0, 64);
        expected.push_back("PRG " + std::to_string((size + 253) / 254) + " " + digest + " " + upper);
    }
    std::vector<std::string> both = expected;
    both.insert(both.end(), expected.begin(), expected.end());
    EXPECT_EQ(lines_after(r.out, "  file "), both);
}

} // namespace
