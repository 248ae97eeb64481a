// gcrdump against an independent tool: cc1541 writes a disk with files as
// a D64, the fixture's own sector encoder turns that D64 into dumps, and
// gcrdump must give back cc1541's D64 byte for byte: d64 from one dump of
// a 40-track disk (cc1541 writes no G64 of one), merge from several reads
// of a disk, each damaged where the others are not, and d64 from cc1541's
// own G64 of a 35-track disk, which must also pass verify as its D64 does
// and hash to the same sectors and to the files cc1541 wrote. cc1541 is
// used as a black box; the tests skip when it is not installed.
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

using Files = std::vector<std::pair<std::string, std::size_t>>;

// The D64 that cc1541 writes in `dir` with `options` (quiet, name, ID,
// -4) of a disk holding `files` (name and size, data drawn from `seed`).
Bytes cc1541_d64(const fs::path& dir, std::vector<std::string> options, const Files& files, std::uint32_t seed)
{
    options.insert(options.begin(), "-q");
    for (const auto& [name, size] : files) {
        fixture::write_file(dir / name, file_of(size, seed += 1000));
        options.insert(options.end(), {"-f", name, "-w", name});
    }
    options.push_back("theirs.d64");
    const auto made = fixture::run(CC1541, options, dir);
    EXPECT_EQ(made.status, 0) << made.err;
    return fixture::read_file(dir / "theirs.d64");
}

TEST(GcrdumpInterop, GivesBackCc1541sFortyTrackD64)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    fixture::TempDir dir;
    // Enough data to fill the standard tracks and run on to 36 to 40.
    const Bytes theirs = cc1541_d64(dir.path, {"-4", "-n", "FORTY TRACKS", "-i", "4t"},
                                    {{"BIG", 160000}, {"MORE", 12000}, {"ONE", 1}}, 1);
    ASSERT_EQ(theirs.size(), D64_40_SIZE);

    const DiskId id = {theirs[BAM_AT + BAM_ID_AT], theirs[BAM_AT + BAM_ID_AT + 1]};
    fixture::write_file(dir.path / "disk.raw", fixture::dump_from_d64(theirs, id));
    const auto r = fixture::run(GCRDUMP_PATH, {"d64", "-o", "ours.d64", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "disk.raw -> ours.d64: 40 tracks, 768 sectors, 768 good\n");
    EXPECT_TRUE(fixture::read_file(dir.path / "ours.d64") == theirs) << "D64 differs from cc1541's";
}

TEST(GcrdumpInterop, MergedDamagedReadsGiveBackCc1541sD64)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    using F = fixture::SectorFault;
    for (const int tracks : {35, 40}) {
        SCOPED_TRACE(std::to_string(tracks) + " tracks");
        fixture::TempDir dir;
        std::vector<std::string> options = {"-n", "MERGED DISK", "-i", "m2"};
        if (tracks == 40)
            options.push_back("-4");
        const Bytes theirs = cc1541_d64(
            dir.path, options, {{"GAME", tracks == 40 ? 165000u : 90000u}, {"DATA", 20000}, {"NOTE", 300}}, 7);
        ASSERT_EQ(theirs.size(), tracks == 40 ? D64_40_SIZE : 174848u);

        // Three reads from other start points; every sector is good in at
        // least one of them, and the first lost the directory sector.
        std::vector<fixture::DiskRead> reads(3);
        for (std::size_t i = 0; i < reads.size(); ++i) {
            reads[i].id = {theirs[BAM_AT + BAM_ID_AT], theirs[BAM_AT + BAM_ID_AT + 1]};
            reads[i].d64 = theirs;
            reads[i].tracks = tracks;
            reads[i].start_shift = 1000 * i;
        }
        reads[0].faults = {{1, 0, F::data_checksum}, {18, 0, F::header_checksum}, {25, 3, F::no_header},
                           {7, 0, F::unformatted_track}};
        reads[1].faults = {{7, 5, F::other_id}, {12, 2, F::no_data_sync}, {25, 3, F::data_checksum},
                           {31, 0, F::unformatted_track}, {38, 4, F::no_header}};
        reads[2].faults = {{1, 0, F::no_header}, {12, 2, F::header_checksum}, {18, 1, F::data_checksum},
                           {36, 1, F::data_checksum}, {40, 0, F::unformatted_track}};
        std::vector<std::string> merge = {"merge", "-o", "ours.d64"};
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const std::string name = "read" + std::to_string(i) + ".raw";
            fixture::write_file(dir.path / name, fixture::read_dump(reads[i]));
            merge.push_back(name);
        }
        const auto r = fixture::run(GCRDUMP_PATH, merge, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string holds = tracks == 40 ? "40 tracks, 768 sectors, 768 good" : "35 tracks, 683 sectors, 683 good";
        EXPECT_NE(r.out.find("read0.raw + read1.raw + read2.raw -> ours.d64: " + holds + ", 0 unstable\n"),
                  std::string::npos)
            << r.out;
        // cc1541 writes the ID "m2" in PETSCII: 4d 32.
        EXPECT_NE(r.out.find("read0.raw: ID 4d 32, no name, "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("read1.raw: ID 4d 32, name \"MERGED DISK\", "), std::string::npos) << r.out;
        EXPECT_TRUE(fixture::read_file(dir.path / "ours.d64") == theirs) << "merged D64 differs from cc1541's";
    }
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
    // Lower-case ASCII names: cc1541 writes them as the PETSCII a directory
    // shows in capitals (upper-case ASCII would be shifted letters).
    const Files files = {{"hello", 3000}, {"one", 1}, {"exact", 254}, {"big", 60000}};
    // cc1541 writes the ID of -i into the BAM only: its G64's headers carry
    // one of their own, which d64 finds in track 18's record.
    const Bytes theirs = cc1541_d64(dir.path, {"-n", "interop", "-i", "ab", "-g", "disk.g64"}, files, 1);
    ASSERT_EQ(theirs.size(), 174848u);

    auto r = fixture::run(GCRDUMP_PATH, {"d64", "-o", "ours.d64", "disk.g64"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "disk.g64 -> ours.d64: 35 tracks, 683 sectors, 683 good\n");
    EXPECT_TRUE(fixture::read_file(dir.path / "ours.d64") == theirs) << "D64 differs from cc1541's";

    r = fixture::run(GCRDUMP_PATH, {"verify", "disk.g64", "theirs.d64"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    r = fixture::run(GCRDUMP_PATH, {"hash", "disk.g64", "theirs.d64"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string d64_sha256 = fixture::run("/usr/bin/sha256sum", {"theirs.d64"}, dir.path).out.substr(0, 64);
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
