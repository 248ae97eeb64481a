// End-to-end tests of the built gcrdump: fixture dumps go in, and the
// images, the lines on both streams and the exit status must come out as
// the disk and the rules dictate; images are compared with the built
// converters' where the two must agree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "fixture.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const DiskId ID = {0x41, 0x42};

// The G64 layout, written out here rather than taken from the program.
constexpr std::size_t SLOTS = 84;
// 12 header bytes, then 84 offsets and 84 speed entries of 4 bytes each: 12 + 8 * 84 = 684.
constexpr std::size_t TABLES_END = 684;
constexpr std::size_t CLASSIC_MAX = 7928;
// 683 sectors of 256 bytes; the same with one error byte per sector behind them (174848 + 683);
// and 768 sectors without error bytes. A 40-track image with error bytes appears below as 768 *
// 257.
constexpr std::size_t D64_35 = 174848, D64_35_ERRORS = 175531, D64_40 = 196608;

// Runs in `dir`, so the relative names in `args`, and an image named after its dump, land in the
// test's own directory.
fixture::RunResult gcrdump(const std::vector<std::string>& args, const fs::path& dir)
{
    return fixture::run(GCRDUMP_PATH, args, dir);
}

// The top byte is cast before the shift, because a byte of 0x80 or more shifted by 24 in an int
// would reach the sign bit. No bounds are checked: the caller must know that four bytes are there.
std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A slot without a record inside the file keeps both byte vectors empty, while offset and speed
// still hold what the tables say.
struct Slot {
    std::uint32_t offset = 0, speed = 0;
    Bytes track;  // the record's first `length` bytes
    Bytes record; // the whole record after the length
};

// Every slot of a G64 image by its tables; the header's maximum in `max`.
std::vector<Slot> slots_of(const Bytes& g64, std::size_t& max)
{
    max = g64[10] | (g64[11] << 8);
    std::vector<Slot> slots(SLOTS);
    for (std::size_t k = 0; k < SLOTS; ++k) {
        Slot& s = slots[k];
        s.offset = le32(g64, 12 + 4 * k);
        s.speed = le32(g64, 12 + 4 * SLOTS + 4 * k);
        // The bound covers the length field and a whole padded record. It covers `track` too as
        // long as the stored length is no larger than the maximum.
        if (s.offset == 0 || s.offset + 2 + max > g64.size())
            continue;
        const std::size_t length = g64[s.offset] | (g64[s.offset + 1] << 8);
        s.track.assign(g64.begin() + s.offset + 2, g64.begin() + s.offset + 2 + static_cast<std::ptrdiff_t>(length));
        s.record.assign(g64.begin() + s.offset + 2, g64.begin() + s.offset + 2 + static_cast<std::ptrdiff_t>(max));
    }
    return slots;
}

// The revolution a block gives, cut and rotated as both G64 writers cut it.
Bytes revolution_of(const Bytes& block)
{
    // The expected bytes come from the library's own extraction, so comparing with them shows
    // which block a slot took, not whether the cycle search is right.
    std::array<std::uint8_t, MAX_CYCLE_LENGTH> area{};
    const unsigned n = extract_track_cycle(area, BlockView(block.data(), TRACK_BLOCK_SIZE));
    return Bytes(area.begin(), area.begin() + n);
}

// What a full track missing from the dump gets in the image: a single 0xFF and then 0x55 up to its
// zone's length, 6250 bytes for track 42.
Bytes filler(int track)
{
    Bytes b(fixture::zone_length(fixture::zone_of_track(track)), 0x55);
    b[0] = 0xFF;
    return b;
}

// --- g64 ----------------------------------------------------------------

TEST(GcrdumpG64, EverySlotTakesTheRevolutionAndZoneOfItsOwnBlock)
{
    // Tracks 1 to 40 formatted, a real revolution on every half track
    // 1.5 to 39.5, each half track's density byte another zone.
    const auto blocks = fixture::every_half_track_blocks(ID, 40);
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::build_dump(blocks));
    const auto r = gcrdump({"g64", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The half tracks beside zone 3 tracks hold 37 bytes more than the zone's 7692, so the longest
    // is 7729 and shows that half tracks are counted in.
    const std::size_t longest = fixture::zone_length(3) + 37;
    EXPECT_EQ(r.out, "disk.raw -> disk.g64: 42 tracks (2 fillers), 39 half tracks, longest revolution " +
                         std::to_string(longest) + "\n");

    const Bytes g64 = fixture::read_file(dir.path / "disk.g64");
    // Ends the test when the tables are cut short, because slots_of reads them without checking.
    ASSERT_GE(g64.size(), TABLES_END);
    EXPECT_TRUE(std::equal(g64.begin(), g64.begin() + 10, Bytes{'G', 'C', 'R', '-', '1', '5', '4', '1', 0, 84}.begin()));
    std::size_t max = 0;
    const auto slots = slots_of(g64, max);
    EXPECT_EQ(max, CLASSIC_MAX);
    // 40 full tracks, 39 half tracks and the fillers of tracks 41 and 42 make 81 records, so the
    // file has 684 + 81 * 7930 = 643014 bytes.
    const std::size_t records = 40 + 39 + 2;
    EXPECT_EQ(g64.size(), TABLES_END + records * (2 + CLASSIC_MAX));
    // Carries the offset the next record must have. It grows by one record's size at each filled
    // slot, which rules out gaps and overlaps and shows that empty slots take no space.
    std::uint32_t next = TABLES_END;
    for (std::size_t k = 0; k < SLOTS; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        const int track = static_cast<int>(k / 2) + 1;
        const bool half = k % 2 == 1;
        // Blocks are laid out 2, 3, 4, ...: slot k is block k.
        if (k < blocks.size()) {
            EXPECT_EQ(slots[k].offset, next) << "records follow the tables in slot order";
            next += 2 + CLASSIC_MAX;
            // A zone computed from the track number or copied from a neighbouring full track would
            // fail here on the half tracks.
            EXPECT_EQ(slots[k].speed, static_cast<std::uint32_t>(blocks[k].density));
            EXPECT_TRUE(slots[k].track == revolution_of(blocks[k].bytes)) << "not the revolution of its own block";
            Bytes padded = slots[k].track;
            padded.resize(CLASSIC_MAX, 0xFF);
            EXPECT_TRUE(slots[k].record == padded) << "record not padded with 0xFF";
        } else if (half) {
            // Slots 79, 81 and 83 are half tracks past the last block. Unlike full tracks they get
            // no filler, and both table entries stay 0.
            EXPECT_EQ(slots[k].offset, 0u);
            EXPECT_EQ(slots[k].speed, 0u);
        } else {
            EXPECT_EQ(slots[k].offset, next);
            next += 2 + CLASSIC_MAX;
            EXPECT_EQ(slots[k].speed, static_cast<std::uint32_t>(fixture::zone_of_track(track)));
            EXPECT_TRUE(slots[k].track == filler(track));
        }
    }
}

// Both writers on a dump of whole tracks paired 2, 4, ..., 84.
TEST(GcrdumpG64, WholeTrackDumpGivesMakeg64sImageByteForByte)
{
    // 35 tracks leave seven fillers to be compared as well; 42 leave none.
    for (const int tracks : {35, 42}) {
        SCOPED_TRACE(tracks);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, tracks));
        fixture::run(MAKEG64_PATH, {"disk.raw", "ref"}, dir.path);
        const auto r = gcrdump({"g64", "disk.raw"}, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(cli::same_bytes(fixture::read_file(dir.path / "disk.g64"), fixture::read_file(dir.path / "ref.G64")));
    }
}

// On a dump of every half track whose half tracks hold noise, every full
// track's record is makeg64's; only the speed entries differ from track 18
// on, where makeg64 takes another pair's zone.
TEST(GcrdumpG64, FullTrackRecordsAreMakeg64sOnAHalfTrackDump)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, 35, true));
    fixture::run(MAKEG64_PATH, {"disk.raw", "ref"}, dir.path);
    EXPECT_EQ(gcrdump({"g64", "disk.raw"}, dir.path).status, 0);
    std::size_t max_ours = 0, max_ref = 0;
    const auto ours = slots_of(fixture::read_file(dir.path / "disk.g64"), max_ours);
    const auto ref = slots_of(fixture::read_file(dir.path / "ref.G64"), max_ref);
    for (int t = 1; t <= 42; ++t) {
        const std::size_t k = 2 * static_cast<std::size_t>(t - 1);
        EXPECT_TRUE(ours[k].record == ref[k].record) << "track " << t;
        // `record` begins behind the length field, so the length has to be compared on its own.
        EXPECT_EQ(ours[k].track.size(), ref[k].track.size()) << "track " << t;
        EXPECT_EQ(ours[k].speed, static_cast<std::uint32_t>(fixture::zone_of_track(t))) << "track " << t;
    }
    // Index 34 is track 18, whose own zone is 2. This pins the reference tool's different choice,
    // the reason why the loop above compares speeds with zone_of_track and not with `ref`.
    EXPECT_EQ(ref[2 * 17].speed, 3u) << "makeg64 takes track 18's zone from pair 17";
}

TEST(GcrdumpG64, LongRevolutionsAreKeptOrCutAsAsked)
{
    // Track 20 written slowly: a revolution of 8000 bytes.
    auto blocks = fixture::disk_blocks(ID, 35);
    const Bytes long_track = fixture::regular_track(20, ID, 8000);
    // Index 19 is track 20, which becomes slot 38 in the image.
    blocks[19] = fixture::track_block(20, long_track);
    const Bytes dump = fixture::build_dump(blocks);
    const Bytes revolution = revolution_of(blocks[19].bytes);
    // The cases below rest on the cycle found being the full 8000 bytes; with any other length the
    // cut and kept sizes would mean nothing.
    ASSERT_EQ(revolution.size(), 8000u);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::size_t max;
        std::string err;
    };
    // Without the option the header's maximum grows from 7928 to the longest revolution, 8000.
    // With it the maximum is the value asked for, even when that is more than needed (8184), and a
    // longer revolution is cut, which brings a warning and status 1.
    const std::vector<Case> cases = {
        {{"g64", "disk.raw"}, 0, 8000, ""},
        {{"g64", "--max-track-size", "7692", "disk.raw"}, 1, 7692,
         "gcrdump: disk.raw: warning: track 20 cut from 8000 to 7692 bytes\n"},
        {{"g64", "--max-track-size", "8184", "disk.raw"}, 0, 8184, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", dump);
        const auto r = gcrdump(c.args, dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        std::size_t max = 0;
        const auto slots = slots_of(fixture::read_file(dir.path / "disk.g64"), max);
        EXPECT_EQ(max, c.max);
        // A cut keeps the front of the revolution: the first 7692 of the 8000 bytes, or all of
        // them when the maximum is larger.
        const Bytes kept(revolution.begin(), revolution.begin() + static_cast<std::ptrdiff_t>(std::min(c.max, revolution.size())));
        EXPECT_TRUE(slots[38].track == kept);
    }
    // One below and one above the accepted range of 7692 to 8184. Both are refused with status 2
    // and leave no image behind.
    for (const char* bad : {"7691", "8185"}) {
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", dump);
        EXPECT_EQ(gcrdump({"g64", "--max-track-size", bad, "disk.raw"}, dir.path).status, 2) << bad;
        EXPECT_FALSE(fs::exists(dir.path / "disk.g64"));
    }
}

TEST(GcrdumpG64, ATableThatNamesNoHalfTrackTakesTheWalksBlocks)
{
    for (const std::uint8_t fill : {0x00, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(fill));
        auto blocks = fixture::disk_blocks(ID, 35);
        // Overwrites the half track in every pair and leaves the densities and bytes alone, so the
        // table no longer tells which track a block belongs to.
        for (auto& b : blocks)
            b.half_track = fill;
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::build_dump(blocks));
        fixture::run(MAKEG64_PATH, {"disk.raw", "ref"}, dir.path);
        const auto r = gcrdump({"g64", "disk.raw"}, dir.path);
        EXPECT_NE(r.err.find("warning: no track-table pair names a half track from 2 to 85"), std::string::npos);
        std::size_t max = 0;
        const auto ours = slots_of(fixture::read_file(dir.path / "disk.g64"), max);
        const auto ref = slots_of(fixture::read_file(dir.path / "ref.G64"), max);
        // Only full tracks are compared, and only their revolutions; the speed entries are left
        // out.
        for (std::size_t k = 0; k < SLOTS; k += 2)
            EXPECT_TRUE(ours[k].track == ref[k].track) << "slot " << k;
        // A blank table makes the walk pass over a block at every track.
        EXPECT_EQ(r.status, fill == 0 ? 1 : 0);
    }
}

// --- d64 ----------------------------------------------------------------

TEST(GcrdumpD64, TracksKeptByTheDisksUseOrAsAsked)
{
    struct Case {
        const char* name;
        int disk_tracks;
        std::vector<std::string> options;
        int status;
        std::size_t size;
        std::string summary;
    };
    // A 35-track disk asked for 40 tracks lacks 768 - 683 = 85 sectors, which brings status 1 and
    // one error byte per sector: 768 * 257 = 197376 bytes. When every sector kept is good there
    // are no error bytes, as the other sizes show.
    const std::vector<Case> cases = {
        {"40-track disk, auto", 40, {}, 0, D64_40, "40 tracks, 768 sectors, 768 good"},
        {"40-track disk, 35 asked", 40, {"--tracks", "35"}, 0, D64_35, "35 tracks, 683 sectors, 683 good"},
        {"35-track disk, auto", 35, {}, 0, D64_35, "35 tracks, 683 sectors, 683 good"},
        {"35-track disk, 40 asked", 35, {"--tracks", "40"}, 1, 768 * 257, "40 tracks, 768 sectors, 683 good"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::build_dump(fixture::every_half_track_blocks(ID, c.disk_tracks)));
        std::vector<std::string> args = {"d64"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("disk.raw");
        const auto r = gcrdump(args, dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "disk.raw -> disk.d64: " + c.summary + "\n");
        EXPECT_EQ(r.err, "");
        const Bytes d64 = fixture::read_file(dir.path / "disk.d64");
        ASSERT_EQ(d64.size(), c.size);
        // Data is expected only for tracks that are both on the disk and in the image. When 40 are
        // asked of a 35-track disk, that is the first 174848 bytes, and the comparison below stops
        // there.
        const Bytes data = fixture::disk_d64_of(std::min(c.disk_tracks, c.size == D64_35 ? 35 : 40));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), d64.begin()));
        if (c.size == 768 * 257) {
            // Sectors 683 to 767 are those of tracks 36 to 40. The error bytes follow the data, so
            // sector s has its code at 196608 + s.
            for (std::size_t s = 683; s < 768; ++s)
                EXPECT_EQ(d64[D64_40 + s], 3) << "sector " << s << " of a track not in the dump";
        }
    }
}

// A track 36 whose headers name another track does not make the disk a
// 40-track one; one sound header of its own does.
TEST(GcrdumpD64, OnlyAHeaderNamingItsOwnTrackCountsForTrack36To40)
{
    // The table names track 36 in both runs; only the headers inside its block differ. With its
    // own headers 40 tracks are kept, and tracks 37 to 40 are missing, hence the error bytes and
    // status 1. With track 35's headers the result is a 35-track image and status 0.
    for (const bool own : {false, true}) {
        auto blocks = fixture::disk_blocks(ID, 35);
        blocks.push_back(fixture::track_block(36, fixture::regular_track(own ? 36 : 35, ID)));
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::build_dump(blocks));
        EXPECT_EQ(gcrdump({"d64", "disk.raw"}, dir.path).status, own ? 1 : 0);
        EXPECT_EQ(fixture::read_file(dir.path / "disk.d64").size(), own ? 768u * 257 : D64_35) << own;
    }
}

TEST(GcrdumpD64, RegularDumpsGiveMaked64sImageByteForByte)
{
    auto damaged = fixture::disk_blocks(ID, 35, true);
    // Half tracks sit between the full ones in this list, so track t is block 2 * (t - 1).
    damaged[2 * 4].bytes[1000] ^= 0x5A; // track 5, inside a sector
    const std::vector<std::pair<const char*, Bytes>> dumps = {
        {"whole tracks", fixture::disk_dump(ID, 35)},
        {"every half track", fixture::disk_dump(ID, 35, true)},
        {"a damaged sector", fixture::build_dump(damaged)},
        {"tracks 36 to 40 too, kept to 35", fixture::build_dump(fixture::every_half_track_blocks(ID, 40))},
    };
    for (const auto& [name, dump] : dumps) {
        SCOPED_TRACE(name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", dump);
        fixture::run(MAKED64_PATH, {"disk.raw", "ref.d64"}, dir.path);
        // The option matters for the last dump: its tracks 36 to 40 are formatted and would
        // otherwise make a 40-track image, which could not match the 35-track reference.
        gcrdump({"d64", "--tracks", "35", "disk.raw"}, dir.path);
        const Bytes ref = fixture::read_file(dir.path / "ref.d64");
        // The reference must itself be a whole 35-track image, with or without error bytes, before
        // being equal to it says anything.
        EXPECT_TRUE(ref.size() == D64_35 || ref.size() == D64_35_ERRORS);
        EXPECT_TRUE(cli::same_bytes(fixture::read_file(dir.path / "disk.d64"), ref));
    }
}

TEST(GcrdumpD64, GoesOnWhereMaked64Stops)
{
    // Track 18 without a header of sector 0: the majority ID, with a warning.
    auto no_dir = fixture::disk_blocks(ID, 35);
    // Noise without a sync takes away all 19 sectors of track 18, so 683 - 19 = 664 stay good.
    no_dir[17] = fixture::track_block(18, fixture::syncless_noise(7142, 3));
    // A dump that ends after track 20: code 3 and the blank block for the rest.
    auto cut = fixture::disk_blocks(ID, 20);
    // No sound header at all.
    std::vector<fixture::DumpBlock> blank;
    for (int t = 1; t <= 35; ++t)
        blank.push_back(fixture::track_block(t, fixture::syncless_noise(6250, static_cast<std::uint32_t>(t))));

    struct Case {
        const char* name;
        Bytes dump;
        std::string err;
        int good;
    };
    // The dump cut after track 20 keeps 17 * 21 + 3 * 19 = 414 good sectors. Track 18 is still
    // among them, so the ID is found there and no warning appears.
    const std::vector<Case> cases = {
        {"no directory header", fixture::build_dump(no_dir),
         "gcrdump: disk.raw: warning: track 18 holds no header of sector 0; sectors decoded against 41 42, the ID "
         "most headers carry\n",
         683 - 19},
        {"cut after track 20", fixture::build_dump(cut), "", fixture::sector_count(1) * 17 + 19 * 3},
        {"no header anywhere", fixture::build_dump(blank),
         "gcrdump: disk.raw: warning: no header carries a disk ID; sectors decoded against 00 00\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", c.dump);
        // With --json the document goes to standard output and the warnings stay on the error
        // stream, so each can be checked whole.
        const auto r = gcrdump({"d64", "--json", "disk.raw"}, dir.path);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        const Json j = Json::parse(r.out);
        EXPECT_EQ(j["good"], c.good);
        EXPECT_EQ(j["status"], "faults");
        const Bytes d64 = fixture::read_file(dir.path / "disk.d64");
        ASSERT_EQ(d64.size(), D64_35_ERRORS);
        const std::vector<int> codes = j["codes"];
        // The loop below indexes up to 682, so a shorter list has to end the test here.
        ASSERT_EQ(codes.size(), 683u);
        // The image's error bytes and the codes in the JSON must be the same list in the same
        // sector order.
        for (std::size_t s = 0; s < 683; ++s)
            EXPECT_EQ(d64[D64_35 + s], codes[s]) << "sector " << s;
        if (std::string(c.name) == "cut after track 20") {
            EXPECT_EQ(codes[682], 3);
            // Sector 682, the last of track 35, takes the final 256 bytes before the error bytes;
            // its first and last bytes are looked at here.
            EXPECT_EQ(d64[D64_35 - 256], 0x4B) << "a track not in the dump holds the blank data block";
            EXPECT_EQ(d64[D64_35 - 1], 0x01);
        }
    }
}

// --- safe files ---------------------------------------------------------

struct SafeCase {
    const char* name;
    // Runs after disk.raw is written and before gcrdump starts, so it may copy or link the dump.
    cli::Setup setup;
    std::vector<std::string> args;
    int status;
    std::string err;
    // The complete listing in sorted order. An additional name fails the case just as a missing
    // one does.
    std::vector<std::string> files_after;
};

// Runs each case in a fresh directory that holds a 35-track disk.raw. An older image is checked by
// name only, not by content, so a test that cares about its bytes has to read them itself. Tests
// that need no limit on the file size leave the last argument at 0.
void check_safe_cases(const std::vector<SafeCase>& cases, std::size_t file_size_limit = 0)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, 35));
        c.setup(dir.path);
        const auto r = fixture::run_with(GCRDUMP_PATH, c.args, dir.path, {}, file_size_limit);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(fixture::listing(dir.path), c.files_after) << "a temporary file was left, or a file lost";
        EXPECT_TRUE(fixture::read_file(dir.path / "disk.raw") == fixture::disk_dump(ID, 35)) << "the dump changed";
    }
}

// The lambda copies the pointer, not the text, so `name` has to outlive the returned setup. The
// string literals passed here do.
cli::Setup old_image(const char* name)
{
    return [name](const fs::path& d) { fixture::write_file(d / name, Bytes(10, 0xAA)); };
}

TEST(GcrdumpSafeFiles, NothingIsLostAndNoTemporaryStays)
{
    // With -f an older image may be replaced but a dump of the same call may not, whichever name
    // or link leads to it. When two dumps would give one image, both are refused and no disk.g64
    // appears, while the remaining dump is still converted.
    const std::vector<SafeCase> cases = {
        {"an existing image without -f", old_image("disk.d64"), {"d64", "disk.raw"}, 2,
         "gcrdump: disk.raw: disk.d64 exists (use -f to replace it)\n", {"disk.d64", "disk.raw"}},
        {"the dump through a hard link", cli::hard_link("copy.d64"), {"d64", "-f", "-o", "copy.d64", "disk.raw"}, 2,
         "gcrdump: disk.raw: copy.d64 is a dump of this call; it is never written over\n", {"copy.d64", "disk.raw"}},
        {"the dump through a symbolic link", cli::symbolic_link("link.d64"), {"d64", "-f", "-o", "link.d64", "disk.raw"},
         2, "gcrdump: disk.raw: link.d64 is a dump of this call; it is never written over\n",
         {"disk.raw", "link.d64"}},
        {"the dump itself", cli::no_link(), {"g64", "-f", "-o", "disk.raw", "disk.raw"}, 2,
         "gcrdump: disk.raw: disk.raw is a dump of this call; it is never written over\n", {"disk.raw"}},
        {"two dumps, one image", [](const fs::path& d) { fs::copy_file(d / "disk.raw", d / "disk.dat"); },
         {"g64", "disk.raw", "disk.dat", "other.raw"}, 2,
         "gcrdump: disk.raw: disk.g64 would be the image of both disk.raw and disk.dat\n"
         "gcrdump: disk.dat: disk.g64 would be the image of both disk.raw and disk.dat\n",
         {"disk.dat", "disk.raw", "other.g64", "other.raw"}},
    };
    // other.raw, converted beside the refused pair.
    std::vector<SafeCase> with_other = cases;
    // Index 4 is the case of two dumps with one image, so it has to follow if the cases are
    // reordered. The new setup makes other.raw as well, which that case's arguments and listing
    // already name.
    with_other[4].setup = [](const fs::path& d) {
        fs::copy_file(d / "disk.raw", d / "disk.dat");
        fs::copy_file(d / "disk.raw", d / "other.raw");
    };
    check_safe_cases(with_other);
}

TEST(GcrdumpSafeFiles, AFailedWriteKeepsTheOlderImage)
{
    // Under a file-size limit below the image's size the write fails with
    // the system's reason; the older image stays as it was.
    const std::vector<SafeCase> cases = {
        {"file too large, with -f", old_image("disk.d64"), {"d64", "-f", "disk.raw"}, 2,
         "gcrdump: disk.raw: cannot write disk.d64: File too large\n", {"disk.d64", "disk.raw"}},
        {"file too large, new image", cli::no_link(), {"d64", "disk.raw"}, 2,
         "gcrdump: disk.raw: cannot write disk.d64: File too large\n", {"disk.raw"}},
    };
    // 100000 bytes are fewer than the 174848 of the image, so the write cannot finish.
    check_safe_cases(cases, 100000);
    // The cases above compare names only. This repeats the first of them to see that the older
    // image still has its ten bytes.
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, 35));
    fixture::write_file(dir.path / "disk.d64", Bytes(10, 0xAA));
    fixture::run_with(GCRDUMP_PATH, {"d64", "-f", "disk.raw"}, dir.path, {}, 100000);
    EXPECT_TRUE(fixture::read_file(dir.path / "disk.d64") == Bytes(10, 0xAA));
}

TEST(GcrdumpSafeFiles, DevicesAndLinkTargets)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, 35));
    // A full device is written directly and reports its reason.
    auto r = gcrdump({"d64", "-o", "/dev/full", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gcrdump: disk.raw: cannot write /dev/full: No space left on device\n");
    // /dev/null needs no -f.
    EXPECT_EQ(gcrdump({"d64", "-o", "/dev/null", "disk.raw"}, dir.path).status, 0);
    // A symbolic link, dangling or not, leads to the file written: the link stays.
    fs::create_directory(dir.path / "images");
    // The target is relative to the link's own directory and does not exist yet, so the link
    // dangles during the first run.
    fs::create_symlink("images/real.d64", dir.path / "link.d64");
    r = gcrdump({"d64", "-o", "link.d64", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.d64"));
    EXPECT_EQ(fixture::read_file(dir.path / "images/real.d64").size(), D64_35);
    // Looks in the target's directory, where a temporary file left behind would show as a second
    // name.
    EXPECT_EQ(fixture::listing(dir.path / "images"), std::vector<std::string>{"real.d64"});
    // Now the link's target exists: without -f it stays, with -f it is replaced.
    fixture::write_file(dir.path / "images/real.d64", Bytes(3, 1));
    // The 3-byte file behind the link counts as an existing image, so without -f the call is
    // refused although the name given is only a link.
    EXPECT_EQ(gcrdump({"d64", "-o", "link.d64", "disk.raw"}, dir.path).status, 2);
    EXPECT_EQ(fixture::read_file(dir.path / "images/real.d64").size(), 3u);
    EXPECT_EQ(gcrdump({"d64", "-f", "-o", "link.d64", "disk.raw"}, dir.path).status, 0);
    EXPECT_EQ(fixture::read_file(dir.path / "images/real.d64").size(), D64_35);
}

// --- standard streams, names, many dumps --------------------------------

TEST(GcrdumpStreams, StandardInputAndOutput)
{
    fixture::TempDir dir;
    const Bytes dump = fixture::disk_dump(ID, 35);
    fixture::write_file(dir.path / "disk.raw", dump);
    gcrdump({"g64", "disk.raw"}, dir.path);
    // The image made from file to file is the reference for both stream directions below.
    const Bytes by_file = fixture::read_file(dir.path / "disk.g64");

    // With no dump name to derive the image's name from, -o is required here; UsageErrors checks
    // the refusal without it.
    auto r = fixture::run_with(GCRDUMP_PATH, {"g64", "-o", "in.g64", "-"}, dir.path, dir.path / "disk.raw");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "standard input -> in.g64: 42 tracks (7 fillers), 0 half tracks, longest revolution 7692\n");
    EXPECT_TRUE(fixture::read_file(dir.path / "in.g64") == by_file);

    r = gcrdump({"g64", "-o", "-", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == by_file);
    // When the image goes to standard output the summary moves to the error stream, since it would
    // otherwise end up among the image's bytes.
    EXPECT_EQ(r.err, "disk.raw -> standard output: 42 tracks (7 fillers), 0 half tracks, longest revolution 7692\n");

    // The dump on standard input is a regular file: no name of it is a target.
    fs::create_hard_link(dir.path / "disk.raw", dir.path / "same.g64");
    // The command line names no dump, so only the identity of the file open as standard input can
    // show that same.g64 is the dump. -f does not override that.
    r = fixture::run_with(GCRDUMP_PATH, {"g64", "-f", "-o", "same.g64", "-"}, dir.path, dir.path / "disk.raw");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gcrdump: standard input: same.g64 is a dump of this call; it is never written over\n");
    EXPECT_TRUE(fixture::read_file(dir.path / "disk.raw") == dump);
}

// A standard output that cannot take the lines costs the lines only: every
// image of the call is written and the conversion's status stands, while a
// report that is lost fails.
TEST(GcrdumpStreams, LostStandardOutput)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        fixture::Output output;
        int status;
        std::vector<std::string> images; // written whatever became of the lines
    };
    // The conversions keep status 0 because their images are complete. For info and compare the
    // lines are the whole result, so losing them gives status 2. merge makes one image from its
    // three dumps, named after the first.
    const Case cases[] = {
        {"d64, reader gone", {"d64", "-j", "1", "a.raw", "b.raw", "c.raw"}, fixture::Output::closed_pipe, 0,
         {"a.d64", "b.d64", "c.d64"}},
        {"g64, full device", {"g64", "a.raw", "b.raw", "c.raw"}, fixture::Output::full_device, 0,
         {"a.g64", "b.g64", "c.g64"}},
        {"merge, reader gone", {"merge", "a.raw", "b.raw", "c.raw"}, fixture::Output::closed_pipe, 0, {"a.d64"}},
        {"info, full device", {"info", "a.raw"}, fixture::Output::full_device, 2, {}},
        {"compare, full device", {"compare", "a.raw", "b.raw"}, fixture::Output::full_device, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        for (const char* name : {"a.raw", "b.raw", "c.raw"})
            fixture::write_file(dir.path / name, fixture::disk_dump(ID));
        const auto r = fixture::run(GCRDUMP_PATH, c.args, dir.path, c.output);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find("gcrdump: cannot write to standard output\n"), std::string::npos) << r.err;
        for (const std::string& image : c.images)
            EXPECT_TRUE(fs::exists(dir.path / image)) << image;
    }
}

TEST(GcrdumpStreams, UsageErrors)
{
    // The dumps named here do not exist, and the three exact messages speak of the arguments, not
    // of a file that cannot be opened. An empty string means that the wording is not compared,
    // only that something is printed.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"g64", "-"}, "gcrdump: a dump read from standard input (-) needs -o IMAGE\n"},
        {{"d64", "-o", "x.d64", "a.raw", "b.raw"}, "gcrdump: -o names the image of one DUMP only\n"},
        {{"info", "--svg", "m.svg", "a.raw", "b.raw"}, "gcrdump: --svg draws the map of one DUMP only\n"},
        {{"d64", "--tracks", "41", "a.raw"}, ""},
        {{"g64", "-j", "0", "a.raw"}, ""},
        {{"g64"}, ""},
        {{"convert", "a.raw"}, ""},
        {{}, ""},
    };
    for (const auto& [args, err] : cases) {
        fixture::TempDir dir;
        const auto r = gcrdump(args, dir.path);
        EXPECT_EQ(r.status, 2) << args.size();
        if (!err.empty()) {
            EXPECT_EQ(r.err, err + "Run 'gcrdump --help' for more information.\n");
        }
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(fixture::listing(dir.path).empty());
    }
    fixture::TempDir dir;
    const auto v = gcrdump({"--version"}, dir.path);
    EXPECT_EQ(v.status, 0);
    // Holds the version number literally, so it has to change together with the program's.
    EXPECT_EQ(v.out, "gcrdump 0.35\n");
    for (const char* command : {"g64", "d64", "info"}) {
        const auto h = gcrdump({command, "--help"}, dir.path);
        EXPECT_EQ(h.status, 0);
        EXPECT_NE(h.out.find("DUMP"), std::string::npos);
    }
}

TEST(GcrdumpStreams, ImageNamedBesideItsDump)
{
    // Only the last extension of the file name is replaced: a.b.c gives a.b.g64. A leading dot
    // starts no extension and a dot in a directory's name does not count, so .hidden and
    // dir.x/disk simply gain .g64.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"disk.raw", "disk.g64"}, {"a.b.c", "a.b.g64"}, {"disk", "disk.g64"}, {".hidden", ".hidden.g64"},
        {"dir.x/disk", "dir.x/disk.g64"},
    };
    for (const auto& [dump, image] : cases) {
        fixture::TempDir dir;
        fs::create_directory(dir.path / "dir.x");
        fixture::write_file(dir.path / dump, fixture::disk_dump(ID, 35));
        // -q drops the summary line, so standard output must be empty although the image is
        // written.
        EXPECT_EQ(gcrdump({"g64", "-q", dump}, dir.path).out, "");
        EXPECT_TRUE(fs::exists(dir.path / image)) << dump;
    }
}

// Six dumps on three threads, the largest first so it finishes late: lines
// in the order of the arguments, the failures among them.
TEST(GcrdumpStreams, ParallelRunsPrintJsonLinesInArgumentOrder)
{
    fixture::TempDir dir;
    std::vector<std::string> args = {"d64", "-j", "3", "--json"};
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        // Built piece by piece: GCC 12 warns wrongly (-Wrestrict) on "d" + to_string(i) + ...
        std::string name = "d";
        name += std::to_string(i);
        name += ".raw";
        names.push_back(name);
        if (i == 2) {
            Bytes cut = fixture::disk_dump(ID, 35); // the magic, then the header cut short
            cut.resize(100);
            fixture::write_file(dir.path / name, cut);
        } else {
            // Dump 0 has 40 tracks, dump 4 only 20 and the others 35, so clean, faulty and failed
            // results all occur in one run.
            fixture::write_file(dir.path / name, fixture::disk_dump(ID, i == 0 ? 40 : i == 4 ? 20 : 35));
        }
        args.push_back(name);
    }
    const auto r = gcrdump(args, dir.path);
    // One failed dump sets the status of the whole call to 2, although the other five are
    // converted.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gcrdump: d2.raw: not a raw track dump: 100 bytes, shorter than its 256-byte header\n");
    std::istringstream lines(r.out);
    std::string line;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // ASSERT, because parsing the empty text of a missing line would throw.
        ASSERT_TRUE(std::getline(lines, line));
        const Json j = Json::parse(line);
        EXPECT_EQ(j["dump"], names[i]);
        std::string image = names[i];
        // Swaps the last four characters, ".raw", for the image's extension. The line of the
        // failed dump names its image too.
        image.replace(image.size() - 4, 4, ".d64");
        EXPECT_EQ(j["image"], image);
        EXPECT_EQ(j["status"], i == 2 ? "failed" : i == 4 ? "faults" : "clean");
        if (i == 2) {
            EXPECT_TRUE(j["codes"].is_null());
            EXPECT_EQ(j["error"], "not a raw track dump: 100 bytes, shorter than its 256-byte header");
        } else {
            EXPECT_TRUE(j["error"].is_null());
            // The count is the image's and not the dump's: the dump that ends after track 20 also
            // reports 35.
            EXPECT_EQ(j["tracks"], i == 0 ? 40 : 35);
            EXPECT_EQ(j["id"]["bytes"], Json::array({0x41, 0x42}));
            EXPECT_EQ(j["id"]["source"], "track 18");
            EXPECT_EQ(j["codes"].size(), j["sectors"].get<std::size_t>());
        }
    }
    // There must be no seventh line after the six dumps' own.
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(GcrdumpStreams, G64JsonSlots)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::build_dump(fixture::every_half_track_blocks(ID, 36)));
    const auto r = gcrdump({"g64", "--json", "disk.raw"}, dir.path);
    EXPECT_EQ(r.status, 0);
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["status"], "clean");
    ASSERT_EQ(j["slots"].size(), SLOTS);
    // Slot k is half track k + 2, so slot 1 is track 1.5. Its zone 0 comes from its own density
    // byte, while the full tracks on both sides are in zone 3.
    const Json& s1 = j["slots"][1];
    EXPECT_EQ(s1["half_track"], 3);
    EXPECT_EQ(s1["block"], 1);
    EXPECT_EQ(s1["zone"], 0);
    EXPECT_EQ(s1["length"], fixture::zone_length(3) + 37);
    // Track 42 lies past the dump's 36 tracks, so it is a filler of zone 0's 6250 bytes with no
    // block. Slot 83 is a half track without a block and gets nothing, hence its null length.
    const Json& s82 = j["slots"][82];
    EXPECT_TRUE(s82["block"].is_null());
    EXPECT_EQ(s82["filler"], true);
    EXPECT_EQ(s82["length"], 6250);
    EXPECT_TRUE(j["slots"][83]["length"].is_null());
}

// --- info ---------------------------------------------------------------

TEST(GcrdumpInfo, OneReportPerDumpAndTheWorstStatus)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "good.raw", fixture::disk_dump(ID, 35));
    fixture::write_file(dir.path / "short.raw", fixture::disk_dump(ID, 20));
    // Pairs 2, 3, 3, 4, ...: the walk takes block 2 for track 2, gcrdump block 3.
    auto blocks = fixture::disk_blocks(ID, 35);
    // The two inserts push every later block back by two, which moves track 2 from block 1 to
    // block 3.
    blocks.insert(blocks.begin() + 1, {3, 3, fixture::noise_block(1)});
    blocks.insert(blocks.begin() + 2, {3, 3, fixture::noise_block(2)});
    fixture::write_file(dir.path / "odd.raw", fixture::build_dump(blocks));

    auto r = gcrdump({"info", "--json", "good.raw", "short.raw", "odd.raw"}, dir.path);
    // One status stands for the whole call: the clean first dump does not hide the faults of the
    // others.
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::string line;
    std::vector<Json> docs;
    while (std::getline(lines, line))
        docs.push_back(Json::parse(line));
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0]["dump"], "good.raw");
    EXPECT_EQ(docs[0]["summary"]["good_sectors"], 683);
    EXPECT_TRUE(docs[0]["other_reader"]["tracks"].empty());
    EXPECT_EQ(docs[1]["summary"]["missing_tracks"].size(), 22u); // tracks 21 to 42
    const Json& differ = docs[2]["other_reader"]["tracks"];
    ASSERT_FALSE(differ.empty());
    // Compares the whole object, so a further field in it would fail as well as a wrong number.
    EXPECT_EQ(differ[0], Json({{"track", 2}, {"walk_block", 2}, {"block", 3}}));

    // Its report is dumpinfo's.
    const auto ref = fixture::run(DUMPINFO_PATH, {"good.raw"}, dir.path);
    r = gcrdump({"info", "good.raw"}, dir.path);
    EXPECT_EQ(r.out, ref.out);
    EXPECT_EQ(r.status, 0);

    r = gcrdump({"info", "good.raw", "missing.raw"}, dir.path);
    // A dump that cannot be opened raises the status to 2, although the other one named is clean.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gcrdump: missing.raw: cannot open: No such file or directory\n");

    r = gcrdump({"info", "--svg", "map.svg", "good.raw"}, dir.path);
    EXPECT_EQ(r.status, 0);
    fixture::run(DUMPINFO_PATH, {"--svg", "ref.svg", "good.raw"}, dir.path);
    // The map is compared byte for byte with the one dumpinfo draws from the same dump.
    EXPECT_TRUE(fixture::read_file(dir.path / "map.svg") == fixture::read_file(dir.path / "ref.svg"));
}

} // namespace
