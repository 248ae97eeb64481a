// End-to-end tests of the built makeg64: dumps made with the fixture builder
// go in, and the console output and the G64 image must come out byte for
// byte as the disk's tracks dictate.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli.hpp"
#include "fixture.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

// The G64 layout, written out here rather than taken from the program, so
// that a wrong constant there shows.
constexpr int TRACKS = 42;
constexpr std::size_t SLOTS = 84;
constexpr std::size_t MAX_TRACK = 7928;
constexpr std::size_t RECORD = 2 + MAX_TRACK;
constexpr std::size_t FIRST_RECORD = 684;
constexpr std::size_t IMAGE_SIZE = 333744;

const std::string TITLE = "makeg64 - converts a VAK type disk dump into a standard G64 disk image.";
const std::string USAGE = "Wrong number of arguments.\nUsage: makeg64 data [g64image]\n\n";
const DiskId ID = {0x41, 0x42};
const cli::Program MAKEG64 = {MAKEG64_PATH, TITLE};

// What makeg64 must make of one track: its progress text and the bytes the
// record keeps (its length is their count).
struct TrackOutcome {
    std::string line;
    Bytes stored;
};

// An unformatted track of the zone that the track number gives: one 0xFF,
// then gap bytes for a revolution of that zone.
Bytes filler(int track)
{
    Bytes b(fixture::zone_length(fixture::zone_of_track(track)), 0x55);
    b[0] = 0xFF;
    return b;
}

TrackOutcome found(int track, const Bytes& revolution)
{
    std::string line = cli::format("\nTrack: %2d - track length:  %d", track, static_cast<int>(revolution.size()));
    Bytes stored = revolution;
    if (stored.size() > MAX_TRACK) {
        line += cli::format("  Warning: track too long, cropping to %d!", static_cast<int>(MAX_TRACK));
        stored.resize(MAX_TRACK);
    }
    return {line, stored};
}

TrackOutcome no_revolution(int track)
{
    return {cli::format("\nTrack: %2d - track length:  0", track), filler(track)};
}

TrackOutcome unread(int track)
{
    return {cli::format("\nTrack: %2d ", track), filler(track)};
}

void put_le32(Bytes& image, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The G64 image of 42 track outcomes with the given speed zones.
Bytes expected_image(const std::vector<TrackOutcome>& tracks, const std::vector<std::uint8_t>& speeds)
{
    Bytes image = {'G', 'C', 'R', '-', '1', '5', '4', '1', 0, static_cast<std::uint8_t>(SLOTS), 0xF8, 0x1E};
    image.resize(FIRST_RECORD, 0);
    for (int t = 1; t <= TRACKS; ++t) {
        const std::size_t slot = 2 * (t - 1);
        put_le32(image, 12 + 4 * slot, static_cast<std::uint32_t>(FIRST_RECORD + RECORD * (t - 1)));
        put_le32(image, 12 + 4 * SLOTS + 4 * slot, speeds[t - 1]);
    }
    for (const auto& track : tracks) {
        const std::size_t length = track.stored.size();
        image.push_back(static_cast<std::uint8_t>(length & 0xFF));
        image.push_back(static_cast<std::uint8_t>(length >> 8));
        image.insert(image.end(), track.stored.begin(), track.stored.end());
        image.insert(image.end(), MAX_TRACK - length, 0xFF);
    }
    return image;
}

std::string expected_progress(const std::vector<TrackOutcome>& tracks)
{
    std::string out;
    for (const auto& track : tracks)
        out += track.line;
    return out;
}

// A dump and what makeg64 must make of it.
struct Scenario {
    Bytes dump;
    std::vector<TrackOutcome> tracks;
    std::vector<std::uint8_t> speeds;
};

// Outcomes for tracks after the last block of a dump: all unread.
void pad_unread(Scenario& s)
{
    for (int t = static_cast<int>(s.tracks.size()) + 1; t <= TRACKS; ++t)
        s.tracks.push_back(unread(t));
    s.speeds.resize(TRACKS, 0);
}

// The fixture disk with `tracks` tracks, every density byte carrying
// junk in its upper six bits that must not reach the speed table.
Scenario whole_disk(int tracks)
{
    Scenario s;
    auto blocks = fixture::disk_blocks(ID, tracks);
    for (int t = 1; t <= tracks; ++t) {
        blocks[t - 1].density |= 0xA4;
        s.tracks.push_back(found(t, fixture::regular_track(t, ID)));
        s.speeds.push_back(static_cast<std::uint8_t>(fixture::zone_of_track(t)));
    }
    s.dump = fixture::build_dump(blocks);
    pad_unread(s);
    return s;
}

// Track 1 alone, one revolution of `length` bytes built from its sectors.
Scenario one_revolution(std::size_t length)
{
    std::vector<Bytes> sectors;
    for (int s = 0; s < fixture::sector_count(1); ++s)
        sectors.push_back(fixture::sector_image(fixture::disk_data_block(1, s), 1, s, ID));
    const Bytes revolution = fixture::track_from_sectors(sectors, length);
    Scenario s;
    s.dump = fixture::build_dump({{2, 3, fixture::block_bytes(fixture::block_from_revolution(revolution, 0))}});
    s.tracks.push_back(found(1, revolution));
    s.speeds.push_back(3);
    pad_unread(s);
    return s;
}

// A block of every half track; the density bytes differ by position so
// that the speed slot of track t shows which pair it was taken from.
Scenario half_track_disk()
{
    auto density = [](std::size_t k) { return static_cast<std::uint8_t>(0x5C | ((k * 3 + 1) & 3)); };
    std::vector<fixture::DumpBlock> blocks;
    Scenario s;
    for (int t = 1; t <= TRACKS; ++t) {
        const Bytes revolution = fixture::regular_track(t, ID);
        auto block = fixture::track_block(t, revolution);
        block.density = density(blocks.size());
        blocks.push_back(block);
        if (t < TRACKS)
            blocks.push_back({static_cast<std::uint8_t>(2 * t + 1), density(blocks.size()), Bytes(8192, 0x55)});
        s.tracks.push_back(found(t, revolution));
        s.speeds.push_back(static_cast<std::uint8_t>(density(t - 1) & 3));
    }
    s.dump = fixture::build_dump(blocks);
    return s;
}

Scenario header_only()
{
    Scenario s;
    s.dump = fixture::build_dump({});
    pad_unread(s);
    return s;
}

// Track 1 has no sync at all, track 2 is regular, and the dump ends there.
Scenario first_track_blank()
{
    Scenario s;
    const Bytes revolution = fixture::regular_track(2, ID);
    s.dump = fixture::build_dump({{2, 3, Bytes(8192, 0x55)}, fixture::track_block(2, revolution)});
    s.tracks = {no_revolution(1), found(2, revolution)};
    s.speeds = {3, 3};
    pad_unread(s);
    return s;
}

struct ConversionCase {
    const char* name;
    std::function<Scenario()> make;
};

const ConversionCase CONVERSIONS[] = {
    {"42 regular tracks, each delivered from the sync in front of sector 0", [] { return whole_disk(42); }},
    {"35 blocks: tracks 36 to 42 become zone-0 fillers", [] { return whole_disk(35); }},
    {"header only: every track a filler of its zone, track 1 of 7692", header_only},
    {"no revolution in track 1: length 0 and a filler", first_track_blank},
    {"revolution of exactly 7928 bytes: stored whole", [] { return one_revolution(7928); }},
    {"revolution of 7929 bytes: cropped with a warning", [] { return one_revolution(7929); }},
    {"revolution of 8000 bytes: cropped with a warning", [] { return one_revolution(8000); }},
    {"every half track: odd blocks passed over, speeds by pair position", half_track_disk},
};

TEST(Makeg64Cli, ConvertsDumpsToTheImageTheirTracksDictate)
{
    for (const auto& c : CONVERSIONS) {
        SCOPED_TRACE(c.name);
        const Scenario s = c.make();
        const Bytes image = cli::convert(MAKEG64, s.dump, expected_progress(s.tracks), "", "disk.G64");
        EXPECT_EQ(image.size(), IMAGE_SIZE);
        EXPECT_TRUE(cli::same_bytes(image, expected_image(s.tracks, s.speeds)));
    }
}

// The image layout stated as literal values, independent of the builder
// above: header, and the offset table whatever the input.
TEST(Makeg64Cli, ImageBeginsWithHeaderAndFixedOffsetTable)
{
    fixture::TempDir dir;
    auto dump = fixture::build_dump({});
    dump[17 + 2 * 41] = 0x02; // density byte of pair 41, the speed of track 42
    fixture::write_file(dir.path / "disk.raw", dump);
    fixture::run(MAKEG64_PATH, {"disk.raw"}, dir.path);
    const Bytes image = fixture::read_file(dir.path / "disk.G64");
    ASSERT_EQ(image.size(), IMAGE_SIZE);
    const Bytes header(image.begin(), image.begin() + 12);
    EXPECT_EQ(header, (Bytes{'G', 'C', 'R', '-', '1', '5', '4', '1', 0x00, 0x54, 0xF8, 0x1E}));
    auto le32 = [&](std::size_t at) {
        return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) | (static_cast<std::uint32_t>(image[at + 3]) << 24);
    };
    struct Slot {
        std::size_t slot;
        std::uint32_t offset;
        std::uint32_t speed;
    };
    const Slot slots[] = {
        {0, 684, 0}, {1, 0, 0}, {2, 8614, 0}, {3, 0, 0}, {34, 135494, 0}, {81, 0, 0}, {82, 325814, 2}, {83, 0, 0},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(s.slot);
        EXPECT_EQ(le32(12 + 4 * s.slot), s.offset);
        EXPECT_EQ(le32(348 + 4 * s.slot), s.speed);
    }
}

Bytes valid_dump()
{
    return fixture::disk_dump(ID, 35);
}

// Runs that stop before converting: the banner alone on standard output,
// one message on standard error, and no image.
TEST(Makeg64Cli, RefusesWithOneMessageAndNoImage)
{
    std::vector<cli::RefusalCase> cases = {
        {"no argument", cli::writes_dump(valid_dump), {}, USAGE, {"disk.raw"}},
        {"three arguments", cli::writes_dump(valid_dump), {"disk.raw", "a", "b"}, USAGE, {"disk.raw"}},
        {"missing dump", cli::writes_nothing(), {"disk.raw"}, "Cannot open orka image disk.raw.\n", {}},
        {"image in a missing directory", cli::writes_dump(valid_dump), {"disk.raw", "missing/out"},
         "Cannot open G64 image missing/out.G64.\n", {"disk.raw"}},
        {"image in a missing folder", cli::writes_dump(valid_dump), {"disk.raw", "missing/"},
         "Cannot open G64 image missing/disk.G64.\n", {"disk.raw"}},
        {"empty image name", cli::writes_dump(valid_dump), {"disk.raw", ""},
         "Empty image name.\nUsage: makeg64 data [g64image]\n\n", {"disk.raw"}},
    };
    const auto bad_header = cli::bad_header_cases(valid_dump, 12, 'X');
    cases.insert(cases.end(), bad_header.begin(), bad_header.end());
    cli::check_refusals(MAKEG64, cases);
}

// An image name that is the dump itself, under its own name or through a
// link, must never be opened for writing: "wb" would empty the dump.
TEST(Makeg64Cli, RefusesToOverwriteTheDump)
{
    const cli::SameFileCase cases[] = {
        {"dump named like its image", "disk.G64", cli::no_link(), {"disk.G64"}, "disk.G64"},
        {"second argument names the dump", "disk.G64", cli::no_link(), {"disk.G64", "disk.g64"}, "disk.G64"},
        {"hard link", "disk.raw", cli::hard_link("disk.G64"), {"disk.raw"}, "disk.G64"},
        {"symbolic link", "disk.raw", cli::symbolic_link("disk.G64"), {"disk.raw"}, "disk.G64"},
    };
    cli::check_same_file_refusals(MAKEG64, cases, valid_dump(), "Cannot write G64 image %s: it is the dump itself.\n");
}

// The image is named from the final path component, cut at its first '.'
// that is not its first character; a given name gets ".G64" the same way,
// and a given folder (a name ending in '/') gets the name made from the
// dump's final component.
TEST(Makeg64Cli, NamesTheImage)
{
    const cli::NamingCase cases[] = {
        {"disk.dat", {"disk.dat"}, "disk.G64"},
        {"disk", {"disk"}, "disk.G64"},
        {"my.disk.dat", {"my.disk.dat"}, "my.G64"},
        {"disk.dat", {"./disk.dat"}, "disk.G64"},
        {"dir.x/disk", {"dir.x/disk"}, "dir.x/disk.G64"},
        {".hidden", {".hidden"}, ".hidden.G64"},
        {".hidden.dat", {".hidden.dat"}, ".hidden.G64"},
        {"disk.dat", {"disk.dat", "out.g64"}, "out.G64"},
        {"disk.dat", {"disk.dat", "out"}, "out.G64"},
        {"disk.dat", {"disk.dat", "dir.x/out.img"}, "dir.x/out.G64"},
        {"disk.dat", {"disk.dat", "dir.x/"}, "dir.x/disk.G64"},
        {"dir.x/my.disk.raw", {"dir.x/my.disk.raw", "./"}, "my.G64"},
        {"my.disk.raw", {"my.disk.raw", "dir.x//"}, "dir.x/my.G64"},
        {"dir.x/.hidden.dat", {"dir.x/.hidden.dat", "dir.x/"}, "dir.x/.hidden.G64"},
    };
    const Scenario s = header_only();
    cli::check_naming(MAKEG64, cases, s.dump, expected_image(s.tracks, s.speeds));
}

// A full disk: the records do not fit the stream's buffer, so the first
// record that reaches the device fails, and that is the one message.
TEST(Makeg64Cli, ReportsAFullDeviceOnce)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const Scenario s = whole_disk(35);
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", s.dump);
    fs::create_symlink("/dev/full", dir.path / "x.G64");
    const std::string full = expected_progress(s.tracks);
    const auto progress =
        cli::progress_until_full(MAKEG64, dir.path, {"disk.raw", "x"}, "Cannot write track data.\n", full);
    ASSERT_TRUE(progress);
    // The progress stops at the track whose record failed.
    EXPECT_FALSE(progress->empty());
    EXPECT_NE(progress->find(s.tracks[0].line), std::string::npos);
    EXPECT_TRUE(progress->size() == full.size() || full[progress->size()] == '\n') << "stopped inside a track's text";
}

TEST(Makeg64Cli, ConvertsTheExampleDumpCleanly)
{
    fixture::TempDir dir;
    const auto r = cli::convert_example(MAKEG64, dir.path);
    if (!r)
        GTEST_SKIP() << "no example dump";
    EXPECT_EQ(r->out.find("Warning"), std::string::npos);
    EXPECT_EQ(r->out.find("length:  0"), std::string::npos);
    EXPECT_EQ(fixture::read_file(dir.path / "disk.G64").size(), IMAGE_SIZE);
}

} // namespace
