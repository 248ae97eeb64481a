// Interoperability with independent tools that make and read ordinary disk
// images: cc1541 writes a disk with files as a D64 and a G64, the G64's
// tracks are read back as a raw dump at random rotations, and our
// converters must give back cc1541's D64 byte for byte and G64 tracks that
// are cc1541's, rotated to the track's starting point; cbmconvert must read
// the very files back from our D64. The tools are used as black boxes; each
// test skips when one is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixture.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

constexpr int CC1541_TRACKS = 35;
constexpr int G64_TRACKS = 42;
constexpr std::size_t FILLER_LENGTH = 6250; // an empty track of the innermost zone
constexpr std::size_t D64_SIZE = 174848;    // 683 sectors, no error bytes
constexpr std::uint8_t SYNC = 0xFF, GAP = 0x55, LEAD_MASK = 0x03;
constexpr std::size_t SCAN_MARGIN = 10; // the alignment scan stops this far before the two copies' end

std::optional<fs::path> find_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

struct DiskFile {
    std::string name; // upper case and digits: cbmconvert keeps such names as they are
    std::size_t size;
    const char* type; // "PRG" or "SEQ"
};

struct Disk {
    const char* label;
    const char* name;
    const char* id;
    std::vector<DiskFile> files;
};

// Small files, files of one block exactly, and one long enough to run past
// the directory track into the inner zones.
const std::vector<Disk> DISKS = {
    {"small", "INTEROP ONE", "ab",
     {{"HELLO", 3000, "PRG"}, {"ONE", 1, "PRG"}, {"EXACT", 254, "SEQ"}, {"TWOBLOCKS", 255, "PRG"}}},
    {"full", "FILLED DISK", "7z", {{"BIG", 120000, "PRG"}, {"TAIL", 30000, "SEQ"}}},
    {"single", "X", "00", {{"A", 5000, "PRG"}}},
};

Bytes file_bytes(const DiskFile& f)
{
    Bytes bytes;
    std::uint32_t seed = static_cast<std::uint32_t>(f.size) * 7;
    for (char c : f.name)
        seed = seed * 31 + static_cast<std::uint8_t>(c);
    while (bytes.size() < f.size) {
        const SectorBuffer block = fixture::data_block(seed++);
        bytes.insert(bytes.end(), block.begin() + 1, block.begin() + 1 + SECTOR_DATA_SIZE);
    }
    bytes.resize(f.size);
    return bytes;
}

// cc1541's images of a disk, made in `dir`.
struct Cc1541Images {
    Bytes d64, g64;
};

std::optional<Cc1541Images> make_disk(const fs::path& cc1541, const Disk& disk, const fs::path& dir)
{
    std::vector<std::string> args = {"-q", "-n", disk.name, "-i", disk.id};
    for (const auto& f : disk.files) {
        fixture::write_file(dir / f.name, file_bytes(f));
        args.insert(args.end(), {"-T", f.type, "-f", f.name, "-w", f.name});
    }
    args.insert(args.end(), {"-g", "disk.g64", "disk.d64"});
    const auto r = fixture::run(cc1541, args, dir);
    if (r.status != 0) {
        ADD_FAILURE() << "cc1541 failed: " << r.err;
        return std::nullopt;
    }
    return Cc1541Images{fixture::read_file(dir / "disk.d64"), fixture::read_file(dir / "disk.g64")};
}

// The positions after the sync marks of `bytes` before `bound`, found from
// `from` on byte by byte as a sync mark is defined: a byte with both low
// bits set, then a run of 0xFF that ends before the bound.
std::vector<std::size_t> sync_ends(const Bytes& bytes, std::size_t from, std::size_t bound)
{
    std::vector<std::size_t> ends;
    std::size_t p = from;
    while (p + 1 < bound) {
        if ((bytes[p] & LEAD_MASK) != LEAD_MASK || bytes[p + 1] != SYNC) {
            ++p;
            continue;
        }
        std::size_t r = p + 1;
        while (r < bound && bytes[r] == SYNC)
            ++r;
        if (r >= bound)
            break;
        ends.push_back(r);
        p = r;
    }
    return ends;
}

Bytes twice(const Bytes& revolution)
{
    Bytes two(revolution);
    two.insert(two.end(), revolution.begin(), revolution.end());
    return two;
}

Bytes rotated(const Bytes& revolution, std::size_t start)
{
    Bytes r(revolution.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = revolution[(start + i) % revolution.size()];
    return r;
}

// Where a read that began `read_start` bytes into this cc1541 revolution
// finds the track's cycle start: right there when the read began just after
// a sync mark (its first bytes then come round again after that sync),
// else after the first sync mark that the read meets.
std::size_t cycle_start(const Bytes& revolution, std::size_t read_start)
{
    const std::size_t n = revolution.size();
    if (revolution[(read_start + n - 1) % n] == SYNC && revolution[read_start] != SYNC)
        return read_start;
    const auto ends = sync_ends(twice(revolution), read_start, 2 * n);
    return ends.empty() ? read_start : ends.front() % n;
}

// The track as makeg64 must write it: the revolution from its cycle start,
// written twice and scanned up to 10 bytes before the end for the longest
// stretch from one sync's end to the next (the first of equal ones); the
// track begins with the first 0xFF of the sync that ends it.
std::optional<Bytes> expected_track(const Bytes& revolution, std::size_t read_start)
{
    const std::size_t n = revolution.size();
    const std::size_t start = cycle_start(revolution, read_start);
    const Bytes cycle = rotated(revolution, start);
    const auto ends = sync_ends(twice(cycle), 0, 2 * n - SCAN_MARGIN);
    if (ends.size() < 2)
        return std::nullopt;
    std::size_t best = 0, at = 0;
    for (std::size_t i = 1; i < ends.size(); ++i)
        if (ends[i] - ends[i - 1] > best) {
            best = ends[i] - ends[i - 1];
            at = ends[i];
        }
    // Back over the run to its first 0xFF, going round the cycle.
    std::size_t first = at % n;
    while (cycle[(first + n - 1) % n] == SYNC)
        first = (first + n - 1) % n;
    return rotated(cycle, first);
}

// Where the dump's block of `track` begins in the revolution it was read
// from: one whole revolution of the block looked up in the revolution
// written twice (empty sectors are alike, so a shorter probe may match
// elsewhere).
std::optional<std::size_t> read_start(const Bytes& dump, bool half_tracks, int track, const Bytes& revolution)
{
    const std::size_t block = static_cast<std::size_t>(track - 1) * (half_tracks ? 2 : 1);
    const auto at = dump.begin() + static_cast<std::ptrdiff_t>(DUMP_HEADER_SIZE + block * TRACK_BLOCK_SIZE);
    const Bytes two = twice(revolution);
    const auto found = std::search(two.begin(), two.end(),
                                   std::boyer_moore_horspool_searcher(at, at + static_cast<std::ptrdiff_t>(revolution.size())));
    if (found == two.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - two.begin());
}

struct Tools {
    fs::path cc1541, cbmconvert;
};

std::optional<Tools> tools()
{
    const auto cc1541 = find_tool("cc1541");
    const auto cbmconvert = find_tool("cbmconvert");
    if (!cc1541 || !cbmconvert)
        return std::nullopt;
    return Tools{*cc1541, *cbmconvert};
}

constexpr const char* MISSING_TOOLS =
    "cc1541 or cbmconvert is not installed (apt-get install -y cc1541 cbmconvert); interop not tested";

// How the G64's tracks are read back: rotation seeds and dump layouts.
struct Reading {
    std::uint32_t seed;
    bool half_tracks;
};
const std::vector<Reading> READINGS = {{1, false}, {2, true}, {77, false}, {1234, true}};

std::string label(const Disk& disk, const Reading& reading)
{
    return std::string(disk.label) + " seed " + std::to_string(reading.seed) +
           (reading.half_tracks ? " half tracks" : " whole tracks");
}

// Runs `program` on `dump` written as disk.raw in `dir`, naming the image
// `image`; the run must be clean. Returns it for the caller's checks.
fixture::RunResult convert_cleanly(const char* program, const Bytes& dump, const char* image, const fs::path& dir)
{
    fixture::write_file(dir / "disk.raw", dump);
    auto r = fixture::run(program, {"disk.raw", image}, dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "");
    return r;
}

TEST(Interop, Maked64GivesBackCc1541sD64)
{
    const auto t = tools();
    if (!t)
        GTEST_SKIP() << MISSING_TOOLS;
    for (const auto& disk : DISKS) {
        fixture::TempDir dir;
        const auto images = make_disk(t->cc1541, disk, dir.path);
        ASSERT_TRUE(images);
        ASSERT_EQ(images->d64.size(), D64_SIZE) << disk.label;
        for (const auto& reading : READINGS) {
            SCOPED_TRACE(label(disk, reading));
            const auto r = convert_cleanly(
                MAKED64_PATH, fixture::dump_from_g64(images->g64, reading.seed, reading.half_tracks), "ours.d64",
                dir.path);
            EXPECT_NE(r.out.find("ID: "), std::string::npos);
            const Bytes ours = fixture::read_file(dir.path / "ours.d64");
            EXPECT_EQ(ours.size(), D64_SIZE) << "error bytes were appended";
            EXPECT_TRUE(ours == images->d64) << "D64 differs from cc1541's";
        }
    }
}

TEST(Interop, CbmconvertReadsTheFilesBackFromOurD64)
{
    const auto t = tools();
    if (!t)
        GTEST_SKIP() << MISSING_TOOLS;
    for (const auto& disk : DISKS) {
        SCOPED_TRACE(disk.label);
        fixture::TempDir dir;
        const auto images = make_disk(t->cc1541, disk, dir.path);
        ASSERT_TRUE(images);
        convert_cleanly(MAKED64_PATH, fixture::dump_from_g64(images->g64, 5, true), "ours.d64", dir.path);
        const fs::path out = dir.path / "extracted";
        fs::create_directory(out);
        const auto r = fixture::run(t->cbmconvert, {"-N", "-d", (dir.path / "ours.d64").string()}, out);
        EXPECT_EQ(r.status, 0) << r.err;
        std::size_t found = 0;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.is_regular_file())
                ++found;
        EXPECT_EQ(found, disk.files.size()) << "cbmconvert extracted other files than were written";
        for (const auto& f : disk.files) {
            std::string extension = f.type;
            for (auto& c : extension)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const fs::path extracted = out / (f.name + "." + extension);
            ASSERT_TRUE(fs::exists(extracted)) << f.name << " was not extracted";
            EXPECT_TRUE(fixture::read_file(extracted) == file_bytes(f)) << f.name << " differs";
        }
    }
}

TEST(Interop, Makeg64TracksAreCc1541sRotatedToTheLongestGap)
{
    const auto t = tools();
    if (!t)
        GTEST_SKIP() << MISSING_TOOLS;
    for (const auto& disk : DISKS) {
        fixture::TempDir dir;
        const auto images = make_disk(t->cc1541, disk, dir.path);
        ASSERT_TRUE(images);
        const auto theirs = fixture::g64_tracks(images->g64);
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(CC1541_TRACKS)) << disk.label;
        for (const auto& reading : READINGS) {
            SCOPED_TRACE(label(disk, reading));
            const Bytes dump = fixture::dump_from_g64(images->g64, reading.seed, reading.half_tracks);
            convert_cleanly(MAKEG64_PATH, dump, "ours.g64", dir.path);
            const auto ours = fixture::g64_tracks(fixture::read_file(dir.path / "ours.G64"));
            ASSERT_EQ(ours.size(), static_cast<std::size_t>(G64_TRACKS));
            for (int track = 1; track <= CC1541_TRACKS; ++track) {
                const auto& mine = ours[static_cast<std::size_t>(track - 1)];
                const auto& cc = theirs[static_cast<std::size_t>(track - 1)];
                const auto start = read_start(dump, reading.half_tracks, track, cc.revolution);
                ASSERT_TRUE(start) << "track " << track << " of the dump is not cc1541's";
                const auto expected = expected_track(cc.revolution, *start);
                ASSERT_TRUE(expected) << "track " << track << " of cc1541 has fewer than two syncs";
                EXPECT_EQ(mine.revolution.size(), cc.revolution.size()) << "track " << track;
                EXPECT_TRUE(mine.revolution == *expected) << "track " << track << " is not cc1541's, rotated";
                // A track's speed is the density byte of the dump's pair at the
                // track's own place, which a dump of every half track gives
                // to a lower track.
                const int by_place = reading.half_tracks ? (track - 1) / 2 + 1 : track;
                EXPECT_EQ(mine.speed, theirs[static_cast<std::size_t>(by_place - 1)].speed) << "track " << track;
            }
            for (int track = CC1541_TRACKS + 1; track <= G64_TRACKS; ++track) {
                const auto& filler = ours[static_cast<std::size_t>(track - 1)].revolution;
                Bytes expected(FILLER_LENGTH, GAP);
                expected[0] = SYNC;
                EXPECT_TRUE(filler == expected) << "track " << track << " is no filler";
            }
        }
    }
}

} // namespace
