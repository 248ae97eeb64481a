// End-to-end tests of the built maked64: dumps of the fixture disk, some
// of them damaged, go in, and the progress text, the messages and the D64
// image must come out byte for byte as the sectors on the disk dictate.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli.hpp"
#include "fixture.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

constexpr int TRACKS = 35;
constexpr std::size_t SECTOR_BYTES = 256;
constexpr std::size_t DATA_SIZE = 174848;
constexpr std::size_t SIZE_WITH_ERRORS = 175531;

const std::string TITLE = "maked64 - converts a VAK type disk dump into a standard D64 disk image.";
const std::string USAGE = "Usage: maked64 data [d64image]\n\n";
const std::string READ_FAILED = "Cannot read track from G64 image.\n";
const std::string NO_DIRECTORY = "Cannot find directory sector.\n";
const DiskId ID = {0x41, 0x42};
// Extra gap bytes that the fixture's tracks put between two sectors.
constexpr std::size_t SECTOR_SPACING = 4;
const cli::Program MAKED64 = {MAKED64_PATH, TITLE};

// What maked64 must make of one sector: its error code, the 256 bytes it
// writes, and what the decoder prints between the sector's number and code.
struct SectorOutcome {
    int code = 1;
    Bytes data;
    std::string message;
};

Bytes data_bytes(const SectorBuffer& block)
{
    return Bytes(block.begin() + 1, block.begin() + 1 + SECTOR_BYTES);
}

// Bytes 1 to 256 of the blank data block: what a sector that was not found
// is written as.
Bytes blank_bytes()
{
    Bytes b(SECTOR_BYTES, 0x01);
    b[0] = 0x4B;
    return b;
}

// The expected run: disk ID, the outcome of every sector of the tracks that
// are read, and the failure that ends the run early, if any.
struct Expected {
    DiskId id = ID;
    bool id_found = true;
    std::vector<std::vector<SectorOutcome>> tracks; // index 0 is track 1
    std::string err;
};

// Every sector of the fixture disk read without fault.
Expected clean_disk()
{
    Expected e;
    for (int t = 1; t <= TRACKS; ++t) {
        std::vector<SectorOutcome> track;
        for (int s = 0; s < fixture::sector_count(t); ++s)
            track.push_back({1, data_bytes(fixture::disk_data_block(t, s)), ""});
        e.tracks.push_back(track);
    }
    return e;
}

std::string expected_progress(const Expected& e)
{
    if (!e.id_found)
        return "";
    std::string out = cli::format("ID: %2x %2x\n", e.id[0], e.id[1]);
    for (std::size_t i = 0; i < e.tracks.size(); ++i) {
        out += cli::format("\nTrack: %2d - Sector: ", static_cast<int>(i + 1));
        for (std::size_t s = 0; s < e.tracks[i].size(); ++s) {
            const auto& o = e.tracks[i][s];
            out += std::to_string(s) + o.message + (o.code == 1 ? std::string(" ") : std::to_string(o.code));
        }
    }
    return out;
}

// Sector data in D64 order; the error bytes follow only after a run over
// all 35 tracks in which some sector's code was not 1.
Bytes expected_image(const Expected& e)
{
    Bytes image, errors;
    bool any_error = false;
    for (const auto& track : e.tracks)
        for (const auto& o : track) {
            image.insert(image.end(), o.data.begin(), o.data.end());
            errors.push_back(static_cast<std::uint8_t>(o.code));
            any_error = any_error || o.code != 1;
        }
    if (any_error && e.err.empty())
        image.insert(image.end(), errors.begin(), errors.end());
    return image;
}

// The sectors of one track of the fixture disk, for a test to spoil.
std::vector<Bytes> sector_images(int track, const DiskId& id = ID)
{
    std::vector<Bytes> images;
    for (int s = 0; s < fixture::sector_count(track); ++s)
        images.push_back(fixture::sector_image(fixture::disk_data_block(track, s), track, s, id));
    return images;
}

// Replaces the block of full track `track` (a dump of whole tracks) by one
// read from a revolution of `sectors`.
void replace_track(std::vector<fixture::DumpBlock>& blocks, int track, const std::vector<Bytes>& sectors)
{
    const auto revolution = fixture::track_from_sectors(sectors, fixture::zone_length(fixture::zone_of_track(track)));
    blocks[track - 1] = fixture::track_block(track, revolution);
}

struct Scenario {
    Bytes dump;
    Expected expected;
};

// One spoilt sector on an otherwise sound disk.
struct Damage {
    const char* name;
    int track;
    int sector;
    std::function<Bytes(int track, int sector, SectorBuffer& data)> image; // GCR of the spoilt sector, or empty
    int code;
    bool blank; // written as the blank data block, not as its decoded bytes
};

const Damage DAMAGES[] = {
    {"data checksum wrong", 3, 3,
     [](int t, int s, SectorBuffer& data) {
         data[1] ^= 0x10; // the bytes change, the checksum does not follow
         return fixture::sector_image(data, t, s, ID);
     },
     5, false},
    {"header with another disk ID", 18, 5,
     [](int t, int s, SectorBuffer& data) { return fixture::sector_image(data, t, s, DiskId{0x41, 0x43}); }, 11, false},
    {"header with the ID bytes swapped", 12, 20,
     [](int t, int s, SectorBuffer& data) { return fixture::sector_image(data, t, s, DiskId{0x42, 0x41}); }, 11, false},
    {"data block marker not 0x07", 25, 0,
     [](int t, int s, SectorBuffer& data) {
         data[0] = 0x06;
         return fixture::sector_image(data, t, s, ID);
     },
     4, false},
    {"sector missing from the last track", 35, 16, [](int, int, SectorBuffer&) { return Bytes{}; }, 2, true},
};

Scenario damaged(const Damage& d, int tracks = TRACKS)
{
    auto blocks = fixture::disk_blocks(ID, tracks);
    auto sectors = sector_images(d.track);
    SectorBuffer data = fixture::disk_data_block(d.track, d.sector);
    const Bytes spoilt = d.image(d.track, d.sector, data);
    if (spoilt.empty())
        sectors.erase(sectors.begin() + d.sector);
    else
        sectors[d.sector] = spoilt;
    replace_track(blocks, d.track, sectors);

    Scenario s{fixture::build_dump(blocks), clean_disk()};
    s.expected.tracks.resize(tracks);
    if (tracks < TRACKS)
        s.expected.err = READ_FAILED;
    auto& o = s.expected.tracks[d.track - 1][d.sector];
    o.code = d.code;
    o.data = d.blank ? blank_bytes() : data_bytes(data);
    return s;
}

Scenario with_id(const DiskId& id)
{
    Scenario s{fixture::disk_dump(id), clean_disk()};
    s.expected.id = id;
    return s;
}

// The fixture disk in `dump`, with header byte 50 (the half-track number
// of pair 17) set to `byte50`.
Scenario pair17_says(Bytes dump, std::uint8_t byte50)
{
    Scenario s{std::move(dump), clean_disk()};
    s.dump[50] = byte50;
    return s;
}

// A dump of every half track: pair 17 belongs to track 9.5.
Scenario half_tracks(std::uint8_t byte50)
{
    return pair17_says(fixture::build_dump(fixture::disk_blocks(ID, TRACKS, true)), byte50);
}

Scenario whole_tracks(std::uint8_t byte50)
{
    return pair17_says(fixture::disk_dump(ID), byte50);
}

// The run ends before the ID line with `err`, and the image stays empty.
Scenario stops_before_id(Scenario s, const std::string& err)
{
    s.expected.id_found = false;
    s.expected.tracks.clear();
    s.expected.err = err;
    return s;
}

// Track 5 holds nothing but gap bytes: no cycle, so every sector is
// decoded from an empty one.
Scenario blank_track()
{
    auto blocks = fixture::disk_blocks(ID);
    blocks[4].bytes.assign(8192, 0x55);
    Scenario s{fixture::build_dump(blocks), clean_disk()};
    for (auto& o : s.expected.tracks[4])
        o = {3, blank_bytes(), ""};
    return s;
}

// Track 35 lost its last two sectors: the gap behind sector 14 grows past
// the longest stretch a readable track has, and the decoder says so for
// every sector of the track, inside the progress line.
Scenario long_gap()
{
    auto blocks = fixture::disk_blocks(ID);
    auto sectors = sector_images(35);
    sectors.resize(15);
    replace_track(blocks, 35, sectors);
    // From the end of sector 14's data sync to the end of sector 0's header
    // sync: its data block and gap, the filled rest of the revolution, the
    // sync itself.
    const std::size_t used = sectors.size() * SECTOR_IMAGE_SIZE + (sectors.size() - 1) * SECTOR_SPACING;
    const std::size_t stretch =
        DATA_GCR_SIZE + DATA_GAP_LENGTH + (fixture::zone_length(0) - used) + SECTOR_SYNC_LENGTH;
    Scenario s{fixture::build_dump(blocks), clean_disk()};
    for (auto& o : s.expected.tracks[34])
        o = {3, blank_bytes(), cli::format("no sync for %d\n", static_cast<int>(stretch))};
    return s;
}

// The dump ends before track `first_missing`, whose block holds `partial`
// bytes.
Scenario cut_short(int first_missing, std::size_t partial)
{
    auto blocks = fixture::disk_blocks(ID);
    blocks.resize(first_missing);
    blocks.back().bytes.resize(partial);
    if (partial == 0)
        blocks.pop_back();
    Scenario s{fixture::build_dump(blocks), clean_disk()};
    s.expected.tracks.resize(first_missing - 1);
    s.expected.err = READ_FAILED;
    return s;
}

Scenario no_sector0_on_track18()
{
    auto blocks = fixture::disk_blocks(ID);
    auto sectors = sector_images(18);
    sectors.erase(sectors.begin());
    replace_track(blocks, 18, sectors);
    return stops_before_id({fixture::build_dump(blocks), clean_disk()}, NO_DIRECTORY);
}

struct ConversionCase {
    std::string name;
    std::function<Scenario()> make;
};

std::vector<ConversionCase> conversions()
{
    std::vector<ConversionCase> cases = {
        {"clean disk", [] { return with_id(ID); }},
        {"ID bytes below 0x10", [] { return with_id({0x05, 0x0A}); }},
        {"ID bytes 0x00 and 0xF0", [] { return with_id({0x00, 0xF0}); }},
        {"byte 50 is 36: track 18 at block 17", [] { return whole_tracks(36); }},
        {"byte 50 is 37: block 34 is read, and holds track 35",
         [] { return stops_before_id(whole_tracks(37), NO_DIRECTORY); }},
        {"every half track, byte 50 is 19: block 34", [] { return half_tracks(19); }},
        {"every half track, byte 50 is 0: block 34", [] { return half_tracks(0); }},
        {"every half track, byte 50 is 36: block 17 is noise",
         [] { return stops_before_id(half_tracks(36), NO_DIRECTORY); }},
        {"track 18 without sector 0", no_sector0_on_track18},
        {"track without a cycle", blank_track},
        {"gap too long for the sync walk", long_gap},
        {"dump ends after track 30", [] { return cut_short(31, 0); }},
        {"track 35 one byte short", [] { return cut_short(35, 8191); }},
        // Track 18's block cannot be read.
        {"dump ends before track 18: no ID, empty image",
         [] { return stops_before_id(cut_short(18, 0), READ_FAILED); }},
    };
    for (const auto& d : DAMAGES)
        cases.push_back({d.name, [&d] { return damaged(d); }});
    cases.push_back({"spoilt sector, then the dump ends: no error bytes", [] { return damaged(DAMAGES[0], 20); }});
    return cases;
}

TEST(Maked64Cli, ConvertsDumpsToTheImageTheirSectorsDictate)
{
    for (const auto& c : conversions()) {
        SCOPED_TRACE(c.name);
        const Scenario s = c.make();
        const Bytes image =
            cli::convert(MAKED64, s.dump, expected_progress(s.expected), s.expected.err, "disk.d64");
        const Bytes expected = expected_image(s.expected);
        EXPECT_EQ(image.size(), expected.size());
        EXPECT_TRUE(cli::same_bytes(image, expected));
    }
}

// The image as stated by its layout, apart from the builder above: a clean
// disk is the sectors alone; one spoilt sector adds the error bytes, its
// code at 174848 plus its record number, 1 everywhere else.
TEST(Maked64Cli, ErrorBytesFollowOnlyWhenASectorFailed)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "clean.raw", fixture::disk_dump(ID));
    const auto clean = fixture::run(MAKED64_PATH, {"clean.raw"}, dir.path);
    EXPECT_TRUE(fixture::read_file(dir.path / "clean.d64") == fixture::disk_d64());
    EXPECT_NE(clean.out.find("\nTrack:  3 - Sector: 0 1 2 3 4 "), std::string::npos);

    fixture::write_file(dir.path / "spoilt.raw", damaged(DAMAGES[0]).dump); // track 3, sector 3: record 45
    const auto spoilt = fixture::run(MAKED64_PATH, {"spoilt.raw"}, dir.path);
    // The code follows the sector's number at once, and the next number
    // follows the code at once.
    EXPECT_NE(spoilt.out.find("\nTrack:  3 - Sector: 0 1 2 354 5 "), std::string::npos);
    const Bytes image = fixture::read_file(dir.path / "spoilt.d64");
    ASSERT_EQ(image.size(), SIZE_WITH_ERRORS);
    for (std::size_t record = 0; record < 683; ++record)
        ASSERT_EQ(image[DATA_SIZE + record], record == 45 ? 5 : 1) << "error byte of record " << record;
}

Bytes valid_dump()
{
    return fixture::disk_dump(ID);
}

// Runs that stop before converting: the banner alone on standard output,
// one message on standard error, and no image.
TEST(Maked64Cli, RefusesWithOneMessageAndNoImage)
{
    std::vector<cli::RefusalCase> cases = {
        {"no argument", cli::writes_dump(valid_dump), {}, USAGE, {"disk.raw"}},
        {"three arguments", cli::writes_dump(valid_dump), {"disk.raw", "a.d64", "b"}, USAGE, {"disk.raw"}},
        {"missing dump", cli::writes_nothing(), {"disk.raw"}, "Cannot open VAK image disk.raw.\n", {}},
        {"image in a missing directory", cli::writes_dump(valid_dump), {"disk.raw", "missing/out.d64"},
         "Cannot open D64 image missing/out.d64.\n", {"disk.raw"}},
    };
    const auto bad_header = cli::bad_header_cases(valid_dump, 0, 'V');
    cases.insert(cases.end(), bad_header.begin(), bad_header.end());
    cli::check_refusals(MAKED64, cases);
}

TEST(Maked64Cli, RefusesToOverwriteTheDump)
{
    const cli::SameFileCase cases[] = {
        {"second argument is the dump", "disk.raw", cli::no_link(), {"disk.raw", "disk.raw"}, "disk.raw"},
        {"dump named like its image", "disk.d64", cli::no_link(), {"disk.d64"}, "disk.d64"},
        {"same file by another path", "disk.raw", cli::no_link(), {"disk.raw", "./disk.raw"}, "./disk.raw"},
        {"hard link", "disk.raw", cli::hard_link("disk.d64"), {"disk.raw"}, "disk.d64"},
        {"symbolic link", "disk.raw", cli::symbolic_link("disk.d64"), {"disk.raw"}, "disk.d64"},
    };
    cli::check_same_file_refusals(MAKED64, cases, valid_dump(), "Cannot write D64 image %s: it is the dump itself.\n");
}

// One argument: the final path component loses everything from its last
// '.' that is not its first character, and gets ".d64". Two: the second
// is the image's name as typed.
TEST(Maked64Cli, NamesTheImage)
{
    const cli::NamingCase cases[] = {
        {"disk.raw", {"disk.raw"}, "disk.d64"},
        {"a.b.c", {"a.b.c"}, "a.b.d64"},
        {"disk", {"disk"}, "disk.d64"},
        {"disk.raw", {"./disk.raw"}, "disk.d64"},
        {".disk", {".disk"}, ".disk.d64"},
        {"dir.x/disk", {"dir.x/disk"}, "dir.x/disk.d64"},
        {"disk.raw", {"disk.raw", "out.img"}, "out.img"},
        {"disk.raw", {"disk.raw", "out"}, "out"},
        {"disk.raw", {"disk.raw", "OUT.D64"}, "OUT.D64"},
        {"disk.raw", {"disk.raw", "dir.x/out"}, "dir.x/out"},
    };
    cli::check_naming(MAKED64, cases, valid_dump(), fixture::disk_d64());
}

// A full device fails at the sector write that first reaches it, which
// depends on the stream's buffer; whichever it is, there is one message
// and the progress stops there.
TEST(Maked64Cli, ReportsAFullDeviceOnce)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", valid_dump());
    const std::string full = expected_progress(clean_disk());
    const auto progress =
        cli::progress_until_full(MAKED64, dir.path, {"disk.raw", "/dev/full"}, "Cannot write sector data.\n", full);
    ASSERT_TRUE(progress);
    EXPECT_LT(progress->size(), full.size());
    // It stops after a sector's entry: its number and the space of code 1.
    ASSERT_FALSE(progress->empty());
    EXPECT_EQ(progress->back(), ' ');
    EXPECT_NE(progress->find("\nTrack:  1 - Sector: 0 "), std::string::npos);
}

TEST(Maked64Cli, ConvertsTheExampleDumpCleanly)
{
    fixture::TempDir dir;
    const auto r = cli::convert_example(MAKED64, dir.path);
    if (!r)
        GTEST_SKIP() << "no example dump";
    // Every sector read with code 1: a number and a space, nothing else.
    const std::size_t first_track = r->out.find("\nTrack:  1 - Sector: ");
    ASSERT_NE(first_track, std::string::npos);
    std::string expected_tracks;
    for (int t = 1; t <= TRACKS; ++t) {
        expected_tracks += cli::format("\nTrack: %2d - Sector: ", t);
        for (int s = 0; s < fixture::sector_count(t); ++s)
            expected_tracks += std::to_string(s) + " ";
    }
    EXPECT_EQ(r->out.substr(first_track), expected_tracks);
    EXPECT_EQ(fixture::read_file(dir.path / "disk.d64").size(), DATA_SIZE);
}

} // namespace
