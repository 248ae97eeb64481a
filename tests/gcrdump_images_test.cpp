// End-to-end tests of the built gcrdump on images: G64 images as input to
// d64 and info, verify on images broken one rule at a time, and hash
// against independent computations. Inputs are fixture disks, their dumps
// and their G64 images as our writers and the fixture lay them out; the
// lines on both streams, the files and the exit status are checked.
#include <gtest/gtest.h>

#include <unistd.h>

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

// The fixture builders below take these two bytes as the disk's ID. The info test expects them
// back as "41 42", so a change here also means a change to that text.
const DiskId ID = {0x41, 0x42};
// The tail of a text line of verify for a finding marked refused; the JSON form says the same as
// "refused":true. It is a plain C string, so one operand of each + beside it must already be a
// std::string, which is why some cases wrap it.
constexpr const char* REFUSED = "; refused by common readers";

// Runs the built program with `dir` as its working directory. Tests can then name files without a
// path, and the expected messages hold no temporary directory name.
fixture::RunResult gcrdump(const std::vector<std::string>& args, const fs::path& dir)
{
    return fixture::run(GCRDUMP_PATH, args, dir);
}

// Takes output with one JSON document per line. Json::parse throws on an empty line or on a
// document spread over several lines, so a broken line layout fails the test as surely as wrong
// content does.
std::vector<Json> json_lines(const std::string& out)
{
    std::vector<Json> docs;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        docs.push_back(Json::parse(line));
    return docs;
}

// The fixture disk as a G64 of 84 slots, tracks 1 to 35 (the other slots
// empty), changed by `change`.
Bytes disk_g64_with(const std::function<void(std::vector<fixture::G64Slot>&)>& change,
                    std::size_t max_track_size = 7928)
{
    // Slots count half tracks: whole track t sits in slot 2 * (t - 1), so track 1 is slot 0, track
    // 18 slot 34 and track 35 slot 68. Odd slots and slots 69 to 83 stay default-made unless
    // `change` fills them.
    std::vector<fixture::G64Slot> slots(84);
    for (int t = 1; t <= 35; ++t)
        slots[static_cast<std::size_t>(2 * (t - 1))] = {fixture::regular_track(t, ID),
                                                        static_cast<std::uint32_t>(fixture::zone_of_track(t))};
    // `change` works on the slots before the image is laid out, so the builder still writes
    // offsets and lengths that fit the changed tracks. A test that wants a wrong offset, length or
    // speed entry has to patch the finished bytes instead, as poke32 does.
    change(slots);
    return fixture::build_g64(slots, max_track_size);
}

// Takes whole tracks, numbered from 1. Half tracks are reached by slot number instead, as with
// s[3] for track 2.5. The reference points into the vector and holds only while that is not
// resized.
fixture::G64Slot& track_slot(std::vector<fixture::G64Slot>& slots, int track)
{
    return slots[static_cast<std::size_t>(2 * (track - 1))];
}

// Takes the image by value and returns the changed copy, so many cases can start from one sound
// image without seeing each other's damage.
Bytes poke32(Bytes bytes, std::size_t at, std::uint32_t value)
{
    fixture::put_le32(bytes, at, value);
    return bytes;
}

// --- G64 images as input ---------------------------------------------------

TEST(GcrdumpG64Input, InputsAreToldApartByTheirFirstBytes)
{
    // The input is named "in", with no extension, so the name gives no hint of the format and the
    // content alone has to decide.
    const Bytes g64 = fixture::disk_g64(ID);
    Bytes cut_dump = fixture::disk_dump(ID, 35);
    // The cut keeps the first bytes, so the file is still recognised as a dump and is then refused
    // for its length, not for being of neither kind.
    cut_dump.resize(100);
    const std::string neither = "neither a raw track dump nor a G64 image: it begins with neither ORKA-1541-RAW "
                                "nor GCR-1541";
    // `files_after` is the whole directory listing after the run. For the failing cases it holds
    // just "in", which proves that a refused input leaves no output file behind, not even an empty
    // one.
    struct Case {
        const char* name;
        Bytes input;
        std::vector<std::string> args;
        int status;
        std::string out, err;
        std::vector<std::string> files_after;
    };
    // The cuts stop at different stages of reading. Four letters of the dump's signature are not
    // enough to count as a dump. Ten bytes hold the whole 8-byte G64 signature but not the 12-byte
    // header. 600 bytes hold the header but not both tables, which end at 12 + 84 * 4 + 84 * 4 =
    // 684.
    const std::vector<Case> cases = {
        {"a G64 to D64", g64, {"d64", "in"}, 0, "in -> in.d64: 35 tracks, 683 sectors, 683 good\n", "", {"in", "in.d64"}},
        {"a G64 to G64", g64, {"g64", "-o", "out.g64", "in"}, 2, "",
         "gcrdump: in: a G64 image already: gcrdump g64 converts raw track dumps only\n", {"in"}},
        {"neither, to D64", fixture::disk_d64(), {"d64", "in"}, 2, "", "gcrdump: in: " + neither + "\n", {"in"}},
        {"neither, info", Bytes{'O', 'R', 'K', 'A'}, {"info", "in"}, 2, "", "gcrdump: in: " + neither + "\n", {"in"}},
        {"a dump cut short", cut_dump, {"info", "in"}, 2, "",
         "gcrdump: in: not a raw track dump: 100 bytes, shorter than its 256-byte header\n", {"in"}},
        {"a G64 header cut short", Bytes(g64.begin(), g64.begin() + 10), {"d64", "in"}, 2, "",
         "gcrdump: in: G64 image cut short: 10 bytes, shorter than its 12-byte header\n", {"in"}},
        {"G64 tables cut short", Bytes(g64.begin(), g64.begin() + 600), {"info", "in"}, 2, "",
         "gcrdump: in: G64 image cut short: its tables of 84 slots end at byte 684, the file at 600\n", {"in"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "in", c.input);
        const auto r = gcrdump(c.args, dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(fixture::listing(dir.path), c.files_after);
        // Just this case writes an image, so it alone has bytes to compare with the fixture's D64.
        if (std::string(c.name) == "a G64 to D64") {
            EXPECT_TRUE(fixture::read_file(dir.path / "in.d64") == fixture::disk_d64());
        }
    }
}

// A dump, the G64 that gcrdump g64 writes of it and the one makeg64 writes:
// d64 of the first two gives one image; of makeg64's, maked64's image of the
// dump (35 tracks, where makeg64 crops nothing).
TEST(GcrdumpG64Input, OurWritersG64sGiveBackTheD64OfTheirDump)
{
    fixture::DiskRead damaged = fixture::damaged_reads()[1];
    struct Case {
        const char* name;
        Bytes dump;
        bool makeg64_too;
        std::string summary;
    };
    // The sector totals follow from the zones: tracks 1 to 35 hold 683 sectors, and tracks 36 to
    // 40 add 5 * 17 = 85, which makes 768. The good count differs from the total just in the
    // damaged reads.
    const std::vector<Case> cases = {
        {"whole tracks", fixture::disk_dump(ID, 35), true, "35 tracks, 683 sectors, 683 good"},
        {"every half track", fixture::disk_dump(ID, 35, true), true, "35 tracks, 683 sectors, 683 good"},
        {"40 tracks, half tracks with revolutions", fixture::build_dump(fixture::every_half_track_blocks(ID, 40)),
         false, "40 tracks, 768 sectors, 768 good"},
        {"a damaged read", fixture::read_dump(damaged), true, "35 tracks, 683 sectors, 680 good"},
        {"a damaged read with a long revolution", fixture::read_dump(fixture::damaged_reads()[0]), false,
         "35 tracks, 683 sectors, 664 good"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", c.dump);
        // The later steps read ours.g64, so a message here ends the whole test, not just this
        // case.
        ASSERT_EQ(gcrdump({"g64", "-q", "-o", "ours.g64", "disk.raw"}, dir.path).err, "");
        const auto from_dump = gcrdump({"d64", "--json", "-o", "dump.d64", "disk.raw"}, dir.path);
        const auto from_g64 = gcrdump({"d64", "--json", "-o", "g64.d64", "ours.g64"}, dir.path);
        // The status is compared with that of the dump's own conversion, not with a fixed number,
        // so the same check serves whole disks and damaged reads.
        EXPECT_EQ(from_g64.status, from_dump.status);
        EXPECT_EQ(from_g64.err, "");
        const Json a = Json::parse(from_dump.out), b = Json::parse(from_g64.out);
        EXPECT_EQ(b["codes"], a["codes"]);
        EXPECT_EQ(b["id"], a["id"]);
        EXPECT_TRUE(cli::same_bytes(fixture::read_file(dir.path / "g64.d64"), fixture::read_file(dir.path / "dump.d64")));
        // The same conversion without --json, to check the text summary against numbers written
        // out in the case. Comparing the two JSON reports alone would not notice an error that
        // both conversions share.
        EXPECT_EQ(gcrdump({"d64", "-o", "text.d64", "ours.g64"}, dir.path).out, "ours.g64 -> text.d64: " + c.summary + "\n");
        if (!c.makeg64_too)
            continue;
        // The tool is given the bare name "ref", while the image is read back as "ref.G64". The
        // --tracks 35 below keeps our D64 to the 35 tracks that the reference image holds.
        fixture::run(MAKEG64_PATH, {"disk.raw", "ref"}, dir.path);
        fixture::run(MAKED64_PATH, {"disk.raw", "ref.d64"}, dir.path);
        gcrdump({"d64", "--tracks", "35", "-o", "makeg64.d64", "ref.G64"}, dir.path);
        EXPECT_TRUE(cli::same_bytes(fixture::read_file(dir.path / "makeg64.d64"), fixture::read_file(dir.path / "ref.d64")));
    }
}

// A G64 of the fixture disk with a track whose slot points outside the
// file, a record too long to decode, a speed block, a damaged sector and a
// half track of its own.
Bytes strange_g64()
{
    // The bit is flipped after the block was made, so its checksum no longer fits. Sector 3 of
    // track 10 then reads as code 5, and the track counts 20 good sectors of 21.
    SectorBuffer bad = fixture::disk_data_block(10, 3);
    bad[100] ^= 0x01;
    Bytes g64 = disk_g64_with(
        [&](auto& s) {
            std::vector<Bytes> sectors;
            for (int i = 0; i < fixture::sector_count(10); ++i)
                sectors.push_back(fixture::sector_image(i == 3 ? bad : fixture::disk_data_block(10, i), 10, i, ID));
            // The sectors are laid out by hand because regular_track takes no altered block. 7692
            // is the length the zone holds, so this track differs from a regular one in its bad
            // sector and not in its length.
            track_slot(s, 10).revolution = fixture::track_from_sectors(sectors, 7692);
            // 9000 bytes is above the 8192 that info will decode, so the record is valid but its
            // sectors stay unread. The maximum passed to disk_g64_with below is raised to 9000 to
            // match.
            track_slot(s, 31).revolution = fixture::regular_track(31, ID, 9000);
            // Slot 3 is track 2.5. Its revolution carries headers of track 2, which info reports
            // as "headers_of_track".
            s[3] = {fixture::half_track_revolution(2, ID), 2};
        },
        9000);
    // These two entries are patched last because the offset depends on the finished size. Slot 38
    // is track 20, and its offset lies 5 bytes past the end. Slot 8 is track 5, and its speed
    // entry of 700 is too large for a zone number, so it is read as the place of a speed block.
    fixture::put_le32(g64, fixture::g64_offset_entry(38), static_cast<std::uint32_t>(g64.size() + 5));
    fixture::put_le32(g64, fixture::g64_speed_entry(84, 8), 700);
    return g64;
}

// Runs info on the image of strange_g64 as text, as an SVG map and as JSON, and expects each
// oddity to show up in the right row without spoiling the rows around it.
TEST(GcrdumpG64Input, InfoShowsWhatAppliesToAnImage)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.g64", strange_g64());
    const auto r = gcrdump({"info", "--svg", "map.svg", "disk.g64"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // Each entry is a fragment that must occur somewhere in the report. Fragments that run from
    // the end of one row into the next also pin the row order and show that no extra line stands
    // between. The 646 good sectors are 683 less 19 of track 20, 17 of track 31 and one of track
    // 10. The 144.0% is 9000 bytes against the 6250 of zone 0.
    const std::vector<std::string> lines = {
        "Image: disk.g64\n",
        "G64: version 0, 84 slots, largest track 9000 bytes\n",
        "Disk ID: 41 42, from track 18 (slot 34)\nEvery header carries this ID.\nDisk name: \"",
        "\nTrack Slot Speed    Revolution  Syncs Longest     Sectors\n"
        "             e/s  bytes of zone       stretch  exp found good\n"
        "    1    0   3/3   7692  100.0%    42     ",
        "\n    5    8   -/3   7692  100.0%    42     ",
        "   21    21   21\n        speed entry 700: a speed block in place of a zone\n    6 ",
        "   21    21   20\n        sector 3: 5 data checksum\n   11 ",
        "\n   20   38  not present: offset outside the file\n   21 ",
        "\n   31   60   0/0   9000  144.0%  not decoded: longer than 8192 bytes\n   32 ",
        "\n   36   70  not present: empty slot\n",
        "\nHalf tracks (odd slots that hold a record or a broken one)\n"
        "Slot  Half Speed  Revolution Syncs  Headers of\n"
        "   3   2.5     2        7729    42  track 2\n",
        "\nSummary\nGood sectors: 646 of 683\nTracks not present: 20, 36-42\nUnformatted tracks: none\n"
        "Revolutions longer than 7928 bytes: track 31\n",
        "Revolutions too long to decode (over 8192 bytes): track 31\n"
        "Image type that keeps everything: G64\n  - not every sector of tracks 1 to 35 is good (646 of 683)\n"
        "  - revolution lengths against zone capacity spread over 44.0 points (100.0% to 144.0%); one drive at one "
        "speed stays within 0.5\n",
    };
    for (const auto& line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << r.out;
    // The last fragment has to close the report. Finding it would not be enough, since a further
    // reason listed after the spread of lengths would go unnoticed.
    EXPECT_TRUE(r.out.ends_with(lines.back())) << "a record too long to decode has no syncs to judge";
    // These words belong to the report on a dump. A G64 has nothing to fill them with, so they
    // must be absent, not printed with blank values.
    for (const char* dump_only : {"Block", "Past cycle", "maked64", "walk"})
        EXPECT_EQ(r.out.find(dump_only), std::string::npos) << dump_only;
    const std::string map = [&] {
        const Bytes b = fixture::read_file(dir.path / "map.svg");
        return std::string(b.begin(), b.end());
    }();
    // The map keeps three kinds of trouble apart: a track that is absent, one that is present but
    // too long to decode, and one decoded with a bad sector.
    EXPECT_NE(map.find("track 20 sector 0: not in the image"), std::string::npos);
    EXPECT_NE(map.find("track 31 sector 0: not decoded (41, 42, too long)"), std::string::npos);
    EXPECT_NE(map.find("track 10 sector 3: 5 data checksum"), std::string::npos);

    // The tracks array counts from 0, so [19] is track 20, [30] is track 31 and [4] is track 5.
    // Track 5 keeps the raw 700 as its speed while its zone is null, because no zone can be read
    // from that entry.
    const Json j = Json::parse(gcrdump({"info", "--json", "disk.g64"}, dir.path).out);
    EXPECT_EQ(j["type"], "G64");
    EXPECT_EQ(j["tracks"][19]["status"], "offset outside the file");
    EXPECT_EQ(j["tracks"][19]["present"], false);
    EXPECT_EQ(j["tracks"][30]["decoded"], false);
    EXPECT_EQ(j["tracks"][4]["speed"], 700);
    EXPECT_TRUE(j["tracks"][4]["zone"].is_null());
    // The whole array is compared, so a second odd slot in the report would fail. The half track
    // is given in half steps: track 2.5 is 5.
    EXPECT_EQ(j["half_tracks"], Json::parse(R"([{"slot":3,"half_track":5,"status":"present","speed":2,"zone":2,)"
                                            R"("revolution":7729,"decoded":true,"syncs":42,"headers_of_track":2}])"));
    // Track 31 is listed as undecoded and not as missing: its record exists, it is just too long.
    // Track 20 counts as missing although its slot is not empty, because the offset leads nowhere.
    EXPECT_EQ(j["summary"]["undecoded_tracks"], Json::array({31}));
    EXPECT_EQ(j["summary"]["missing_tracks"], Json::array({20, 36, 37, 38, 39, 40, 41, 42}));
}

// Of a dump and the G64 gcrdump g64 writes of it, info gives the same facts
// of every track's revolution and sectors; where the dump has no
// revolution, the image holds a filler.
TEST(GcrdumpG64Input, InfoOfADumpsG64AgreesWithTheDumpsReport)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", fixture::read_dump(fixture::damaged_reads()[0]));
    // Without -o the output takes the input's name with a new extension, which is the disk.g64
    // read two lines below.
    gcrdump({"g64", "-q", "disk.raw"}, dir.path);
    const auto dump = gcrdump({"info", "--json", "disk.raw"}, dir.path);
    const auto image = gcrdump({"info", "--json", "disk.g64"}, dir.path);
    EXPECT_EQ(image.status, dump.status);
    const Json a = Json::parse(dump.out), b = Json::parse(image.out);
    for (std::size_t t = 0; t < 42; ++t) {
        SCOPED_TRACE("track " + std::to_string(t + 1));
        const Json &ours = b["tracks"][t], &dumps = a["tracks"][t];
        if (!dumps["present"] || dumps["revolution"].is_null()) {
            EXPECT_EQ(ours["revolution"], fixture::zone_length(fixture::zone_of_track(static_cast<int>(t) + 1)));
            EXPECT_EQ(ours["formatted"], false);
            EXPECT_EQ(ours["syncs"], 0);
            continue;
        }
        // Both reports are compared by named fields, since a dump's report also carries facts that
        // an image has no place for.
        for (const char* field : {"present", "formatted", "revolution", "capacity_percent", "syncs", "longest_stretch",
                                  "sectors", "codes", "bad_sectors", "foreign_headers"})
            EXPECT_EQ(ours[field], dumps[field]) << field;
    }
    // Guards the fixture: if this track became formatted, the loop above would still pass but
    // would no longer cover an unformatted one. Index 32 is track 33.
    EXPECT_EQ(a["tracks"][32]["formatted"], false) << "track 33 of the read is unformatted";
    EXPECT_EQ(b["disk_id"]["bytes"], a["disk_id"]["bytes"]);
    EXPECT_EQ(b["disk_name"], a["disk_name"]);
    for (const char* field : {"good_sectors", "long_tracks"})
        EXPECT_EQ(b["summary"][field], a["summary"][field]) << field;
}

// --- verify -----------------------------------------------------------------

// A file written as "in" and verified alone: its lines, nothing on
// standard error, status 1 with findings and 0 without.
struct VerifyCase {
    std::string name;
    Bytes file;
    // The exact standard output. Empty means that the file is sound, and check_verify_cases
    // derives the expected exit status from that, so a case cannot state lines and status that
    // disagree.
    std::string out;
};

// Each case gets a directory of its own and the fixed name "in", so the expected lines can start
// with "in: " whatever the case is called.
void check_verify_cases(const std::vector<VerifyCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "in", c.file);
        const auto r = gcrdump({"verify", "in"}, dir.path);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.out.empty() ? 0 : 1);
    }
}

TEST(GcrdumpVerify, G64RulesOneAtATime)
{
    // The cases below start either from this image with one entry patched or from a disk built
    // with one odd track. The unpatched image comes first in the list, to show that a finding
    // comes from the change and not from the fixture.
    const Bytes sound = fixture::disk_g64(ID);
    const std::size_t size = sound.size();
    const std::uint32_t record_1 = fixture::get_le32(sound, fixture::g64_offset_entry(0));
    // A record starts with its length in two bytes. Poking 32 bits there also zeroes the first two
    // bytes of track data, because the values used fit in 16 bits. That does not disturb the
    // cases, as the record is already refused for its length.
    const std::uint32_t record_2 = fixture::get_le32(sound, fixture::g64_offset_entry(2));
    const std::string file = ", file " + std::to_string(size) + " bytes";
    // A broken record for track 2 also costs its 21 sectors, so those cases expect this second
    // line. The case that breaks slot 1 does not: it is a half track, and no sector is counted
    // there.
    const std::string track2_gone = "in: sector with an error code; track 2 sectors 0 to 20: code 3 (no sync)\n";
    // Several values sit right at a limit. An offset equal to the file size is the first one
    // outside. A length of 7929 is one above the header's 7928. 7923 bytes is the shortest length
    // over 3% above zone 3, as 7692 * 1.03 is 7922.76, and it still fits the maximum. The killer
    // track is all 0xFF, one endless sync with no header after it, so its 19 sectors read as code
    // 3.
    const std::vector<VerifyCase> cases = {
        {"sound", sound, ""},
        {"a killer track", disk_g64_with([](auto& s) { track_slot(s, 20).revolution = Bytes(7142, 0xFF); }),
         "in: sector with an error code; track 20 sectors 0 to 18: code 3 (no sync)\n"},
        {"an offset outside the file", poke32(sound, fixture::g64_offset_entry(1), static_cast<std::uint32_t>(size)),
         "in: offset outside the file; slot 1 (track 1.5): offset " + std::to_string(size) + file + REFUSED + "\n"},
        {"an offset into the tables", poke32(sound, fixture::g64_offset_entry(2), 300),
         "in: offset into the header or tables; slot 2 (track 2): offset 300, tables end at 684" + std::string(REFUSED) +
             "\n" + track2_gone},
        {"a length of 0", poke32(sound, record_2, 0),
         "in: length 0; slot 2 (track 2): offset " + std::to_string(record_2) + REFUSED + "\n" + track2_gone},
        {"a length above the maximum", poke32(sound, record_2, 7929),
         "in: length above the header's maximum; slot 2 (track 2): length 7929, maximum 7928" + std::string(REFUSED) +
             "\n" + track2_gone},
        {"a speed entry above 3", poke32(sound, fixture::g64_speed_entry(84, 0), 5),
         "in: speed entry above 3 is no speed block inside the file past the tables; slot 0 (track 1): speed entry 5" +
             file + REFUSED + "\n"},
        {"two slots share a record", poke32(sound, fixture::g64_offset_entry(1), record_1),
         "in: slots share one record; slot 0 (track 1) and slot 1 (track 1.5)\n"},
        {"a long track", disk_g64_with([](auto& s) { track_slot(s, 1).revolution = fixture::regular_track(1, ID, 7923); }),
         "in: revolution over 3% longer than its zone holds; track 1: 7923 bytes, zone 3 holds 7692\n"},
    };
    check_verify_cases(cases);
}

// Nine files on the fixture's disk, the directory over two sectors.
fixture::BuiltD64 files_d64(int tracks = 35)
{
    // Nine entries are one more than the eight a directory sector holds, which forces the second
    // sector. The 600-byte files take three sectors each at 254 data bytes per sector. That gives
    // FILE3 and FILE4, at indexes 5 and 6, a middle sector to cross-link.
    std::vector<fixture::D64File> files = {{"HELLO", 0x82, fixture::file_bytes(3000, 1)},
                                           {"ONE", 0x82, fixture::file_bytes(1, 2)}};
    for (int i = 0; i < 7; ++i)
        files.push_back({"FILE" + std::to_string(i), 0x82, fixture::file_bytes(600, 10 + static_cast<std::uint32_t>(i))});
    return fixture::build_d64(files, tracks);
}

// Overwrites the first two bytes of a sector, which hold the track and sector of the next one in
// its chain. Nothing else is adjusted: the directory entry keeps its block count, and that is what
// lets verify notice the difference.
void link(Bytes& d64, std::pair<int, int> from, std::pair<int, int> to)
{
    d64[fixture::d64_offset(from.first, from.second)] = static_cast<std::uint8_t>(to.first);
    d64[fixture::d64_offset(from.first, from.second) + 1] = static_cast<std::uint8_t>(to.second);
}

TEST(GcrdumpVerify, D64SizesErrorBytesAndDirectory)
{
    std::vector<std::pair<std::string, Bytes>> sound;
    for (const int tracks : {35, 40, 42})
        for (const bool errors : {false, true}) {
            Bytes d64 = files_d64(tracks).image;
            // An image with error bytes has one more byte per sector after the data. The sector
            // count is size / 256, so 174848 bytes give 683 sectors and 683 * 257 = 175531 bytes.
            // 0x01 is the value for no error.
            if (errors)
                d64.resize(d64.size() / 256 * 257, 0x01);
            sound.emplace_back(std::to_string(d64.size()) + " bytes", d64);
        }
    const fixture::BuiltD64 built = files_d64();
    // Cuts or pads with zeros to any size. The sizes tried below include one byte under and one
    // byte over the 174848 of a 35-track image, so a check that allows slack would fail.
    auto odd = [&](std::size_t size) {
        Bytes d64 = built.image;
        d64.resize(size, 0);
        return d64;
    };
    Bytes error_bytes = built.image;
    error_bytes.resize(175531, 0x01);
    // Error bytes follow the 683 * 256 = 174848 bytes of data in sector order. Track 1 has 21
    // sectors, so index 5 is track 1 sector 5 and index 21 is track 2 sector 0.
    error_bytes[174848 + 5] = 0x00;
    error_bytes[174848 + 21] = 0x20;
    Bytes looping = built.image;
    // Track 18 sector 4 is the directory's second and last sector. Linking it back to sector 1
    // makes a chain without an end, which verify has to leave after reporting the loop once.
    link(looping, {18, 4}, {18, 1});
    Bytes crossed = built.image;
    // FILE3's second sector now leads to FILE4's second. Its chain becomes two sectors of its own
    // and the last two of FILE4, four in all, against the three in its entry. Hence the two
    // findings below.
    link(crossed, built.chains[5][1], built.chains[6][1]);

    std::vector<VerifyCase> cases;
    for (const auto& [name, d64] : sound)
        cases.push_back({name, d64, ""});
    for (const std::size_t size : {std::size_t{0}, std::size_t{174847}, std::size_t{174849}, std::size_t{300000}})
        cases.push_back({std::to_string(size) + " bytes", odd(size),
                         "in: size is no D64 size; file: " + std::to_string(size) + " bytes" + REFUSED + "\n"});
    cases.push_back({"bad error bytes", error_bytes,
                     "in: error byte 0 used for no error; track 1 sector 5\n"
                     "in: error byte no drive reports; track 2 sector 0: 0x20\n"});
    cases.push_back({"a looping directory", looping,
                     "in: directory chain loops; track 18 sector 4 links to track 18 sector 1 again\n"});
    // The first sector the two chains have in common. FILE4's last sector is shared as well, but
    // one line per pair of files is expected, naming the first. Indexes 5 and 6 are shown as
    // entries 6 and 7, counted from 1.
    const auto [shared_track, shared_sector] = built.chains[6][1];
    cases.push_back({"cross-linked files", crossed,
                     "in: block count disagrees with the chain; entry 6 \"FILE3\": 3 blocks, chain 4\n"
                     "in: files share a sector; track " + std::to_string(shared_track) + " sector " +
                         std::to_string(shared_sector) + ": entry 6 \"FILE3\" and entry 7 \"FILE4\"\n"});
    check_verify_cases(cases);
}

// Status 0 means no finding, 1 at least one, and 2 a file that could not be verified. The highest
// of all files wins, and a bad file does not stop the ones after it.
TEST(GcrdumpVerify, StatusIsTheHighestAndJsonHasALinePerFile)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "good.d64", files_d64().image);
    fixture::write_file(dir.path / "odd.d64", Bytes(1000, 0));
    fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, 35));
    fixture::write_file(dir.path / "good.g64", fixture::disk_g64(ID));

    auto r = gcrdump({"verify", "good.d64", "good.g64"}, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The file with a finding stands between two sound ones, so the status must be kept as a
    // maximum and not taken from the last file.
    r = gcrdump({"verify", "good.d64", "odd.d64", "good.g64"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("odd.d64: size is no D64 size; file: 1000 bytes") + REFUSED + "\n");

    r = gcrdump({"verify", "--json", "odd.d64", "disk.raw", "missing", "good.g64"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gcrdump: disk.raw: a raw track dump, not an image: gcrdump info reports on dumps\n"
                     "gcrdump: missing: cannot open: No such file or directory\n");
    const auto docs = json_lines(r.out);
    ASSERT_EQ(docs.size(), 4u);
    // The JSON tells "nothing found" from "not verified": a sound image has an empty array, while
    // a dump or a missing file has null. A file that cannot be opened has a null type too. The
    // lines keep the order of the arguments.
    EXPECT_EQ(docs[0], Json::parse(R"({"file":"odd.d64","type":"D64","findings":[{"rule":"size is no D64 size",)"
                                   R"("where":"file: 1000 bytes","refused":true}]})"));
    EXPECT_EQ(docs[1], Json::parse(R"({"file":"disk.raw","type":"dump","findings":null})"));
    EXPECT_EQ(docs[2], Json::parse(R"({"file":"missing","type":null,"findings":null})"));
    EXPECT_EQ(docs[3], Json::parse(R"({"file":"good.g64","type":"G64","findings":[]})"));

    // Standard input, once.
    r = fixture::run_with(GCRDUMP_PATH, {"verify", "-"}, dir.path, dir.path / "odd.d64");
    // The input is the odd.d64 of before, so the finding is the same and just the name in front
    // changes to "-".
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("-: size is no D64 size; file: 1000 bytes") + REFUSED + "\n");
}

// --- hash -------------------------------------------------------------------

std::string first_word(const std::string& s)
{
    // The checksum tools print the digest, a space and then the file name. Without a space, find
    // gives npos and the whole string comes back, so a tool that printed nothing yields an empty
    // string, which matches no digest.
    return s.substr(0, s.find(' '));
}

// CRC32 by Python's zlib, else by gzip's trailer: either is independent of ours.
std::string independent_crc32(const fs::path& file)
{
    // The format %08x keeps leading zeros, so the result is always eight digits. The path goes to
    // the shell in single quotes and so must not contain one itself.
    const auto py = fixture::run("/bin/sh",
                                 {"-c", "python3 -c 'import sys, zlib; print(\"%08x\" % zlib.crc32(open(sys.argv[1], "
                                        "\"rb\").read()))' '" + file.string() + "'"},
                                 file.parent_path());
    // A missing python3 makes the shell return a non-zero status, which leads on to gzip.
    if (py.status == 0)
        return py.out.substr(0, 8);
    // A gzip stream ends in the CRC32 and the length, four little-endian bytes each, so the last
    // eight bytes hold both. od prints them as two words in the machine's own byte order, and on a
    // little-endian machine the first is the CRC.
    const auto gz = fixture::run("/bin/sh", {"-c", "gzip -c -n '" + file.string() + "' | tail -c 8 | od -An -tx4"},
                                 file.parent_path());
    std::istringstream words(gz.out);
    std::string crc;
    words >> crc;
    return crc;
}

TEST(GcrdumpHash, DigestsOfAnyFileAgreeWithIndependentTools)
{
    fixture::TempDir dir;
    const Bytes d64 = files_d64().image;
    fixture::write_file(dir.path / "disk.raw", fixture::dump_from_d64(d64, ID));
    gcrdump({"g64", "-q", "disk.raw"}, dir.path);
    // Covers the image kinds, a plain text file and an empty file, as the digests must work for
    // content of no known format and for no content at all. disk.g64 has to be written before this
    // list, which reads it back.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"disk.d64", d64},
        {"disk.g64", fixture::read_file(dir.path / "disk.g64")},
        {"disk.raw", fixture::read_file(dir.path / "disk.raw")},
        {"notes.txt", {'h', 'i', '\n'}},
        {"empty", {}},
    };
    std::vector<std::string> args = {"hash", "--json"};
    for (const auto& [name, bytes] : files) {
        fixture::write_file(dir.path / name, bytes);
        args.push_back(name);
    }
    const auto r = gcrdump(args, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto docs = json_lines(r.out);
    // Stops the test when a line is missing or extra, because the loop pairs docs[i] with
    // files[i].
    ASSERT_EQ(docs.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, bytes] = files[i];
        SCOPED_TRACE(name);
        const fs::path path = dir.path / name;
        EXPECT_EQ(docs[i]["name"], name);
        EXPECT_EQ(docs[i]["size"], bytes.size());
        EXPECT_EQ(docs[i]["crc32"], independent_crc32(path));
        EXPECT_EQ(docs[i]["md5"], first_word(fixture::run("/usr/bin/md5sum", {name}, dir.path).out));
        EXPECT_EQ(docs[i]["sha1"], first_word(fixture::run("/usr/bin/sha1sum", {name}, dir.path).out));
        EXPECT_EQ(docs[i]["sha256"], first_word(fixture::run("/usr/bin/sha256sum", {name}, dir.path).out));
    }
    // The text line is the same digests in catalogue order.
    const auto text = gcrdump({"hash", "disk.d64"}, dir.path);
    // docs[0] is disk.d64, the first file given. Only the first line of the text is compared,
    // since the lines after it carry the fingerprints.
    const Json& d = docs[0];
    EXPECT_EQ(text.out.substr(0, text.out.find('\n') + 1),
              std::to_string(d["size"].get<std::size_t>()) + " " + d["crc32"].get<std::string>() + " " + d["md5"].get<std::string>() +
                  " " + d["sha1"].get<std::string>() + " " + d["sha256"].get<std::string>() + " disk.d64\n");
}

// The hash lines of one file, by their first word after the indent.
struct HashLines {
    std::string digests;
    // Stay empty when the output has no such line, which is how the tests see that a D64 has no
    // gcr.
    std::string sectors, gcr;
    std::vector<std::string> tracks, files;
};
HashLines hash_lines(const std::string& out)
{
    HashLines h;
    std::istringstream lines(out);
    std::string line;
    // The first line has no keyword, so it is taken before the loop that sorts the others by
    // theirs.
    std::getline(lines, h.digests);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, rest;
        words >> key;
        std::getline(words, rest);
        // getline leaves the separating space at the front. Just that one is dropped, so any
        // spaces further on stay as printed. On an empty rest the call does nothing.
        rest.erase(0, 1);
        // Lines with any other keyword end up among the files with that word put back, so both
        // "file PRG ..." and "files none (no directory)" can be compared whole. An unexpected kind
        // of line would land there too and fail the comparison.
        if (key == "sectors")
            h.sectors = rest;
        else if (key == "gcr")
            h.gcr = rest;
        else if (key == "track")
            h.tracks.push_back(rest);
        else
            h.files.push_back(key + " " + rest);
    }
    return h;
}

// The sectors fingerprint of one disk is one, whoever wrote its image; of
// another disk, another. The tracks fingerprints of a dump and of its G64
// are one.
TEST(GcrdumpHash, FingerprintsDoNotDependOnTheWriter)
{
    fixture::TempDir dir;
    fixture::DiskRead other;
    other.disk = 7;
    const Bytes g64 = fixture::disk_g64(ID);
    fixture::write_file(dir.path / "disk.d64", fixture::disk_d64());
    fixture::write_file(dir.path / "disk.g64", g64);
    fixture::write_file(dir.path / "disk.raw", fixture::dump_from_g64(g64, 5, true));
    fixture::write_file(dir.path / "other.raw", fixture::read_dump(other));
    fixture::write_file(dir.path / "other.d64", fixture::read_disk_d64(other));
    fixture::write_file(dir.path / "damaged.raw", fixture::read_dump(fixture::damaged_reads()[2]));
    gcrdump({"g64", "-q", "-o", "ours.g64", "disk.raw"}, dir.path);
    gcrdump({"g64", "-q", "-o", "damaged.g64", "damaged.raw"}, dir.path);
    // The expected sectors fingerprint comes from outside the program: it is the SHA-256 of the
    // plain 35-track D64 of the same disk, whatever image it was read from.
    const std::string one = first_word(fixture::run("/usr/bin/sha256sum", {"disk.d64"}, dir.path).out);
    const std::string two = first_word(fixture::run("/usr/bin/sha256sum", {"other.d64"}, dir.path).out);
    // If both fixture disks had the same content, the checks below could not show that another
    // disk gives another fingerprint.
    ASSERT_NE(one, two);

    auto lines_of = [&](const char* name) {
        const auto r = gcrdump({"hash", name}, dir.path);
        EXPECT_EQ(r.status, 0) << name;
        return hash_lines(r.out);
    };
    const HashLines d64 = lines_of("disk.d64"), image = lines_of("disk.g64"), dump = lines_of("disk.raw"),
                    ours = lines_of("ours.g64"), other_dump = lines_of("other.raw"),
                    other_d64 = lines_of("other.d64"), damaged = lines_of("damaged.raw"),
                    damaged_g64 = lines_of("damaged.g64");
    for (const HashLines* h : {&d64, &image, &dump, &ours})
        EXPECT_EQ(h->sectors, one);
    EXPECT_EQ(other_dump.sectors, two);
    EXPECT_EQ(other_d64.sectors, two);
    // One undecodable sector is enough to have no sectors fingerprint. The tracks of the same read
    // are still hashed, as they need the bytes of a revolution and not its sectors.
    EXPECT_EQ(damaged.sectors, "none (a sector does not decode)");

    // A D64 holds no revolutions; a G64, a dump read from it and the G64 our
    // writer makes of that dump hold the same ones.
    EXPECT_EQ(d64.gcr, "");
    EXPECT_TRUE(d64.tracks.empty());
    // An 84-slot image gives 42 lines, one per whole track, whether filled or not. This must hold
    // before the indexes below are used; [35] is track 36, which the fixture leaves empty.
    ASSERT_EQ(image.tracks.size(), 42u);
    EXPECT_EQ(image.tracks[0].substr(0, 2), "1 ");
    EXPECT_EQ(image.tracks[35], "36 none");
    EXPECT_EQ(dump.tracks, image.tracks);
    EXPECT_EQ(dump.gcr, image.gcr);
    EXPECT_EQ(ours.tracks, dump.tracks);
    EXPECT_EQ(ours.gcr, dump.gcr);
    EXPECT_EQ(damaged_g64.tracks, damaged.tracks);
    EXPECT_EQ(damaged_g64.gcr, damaged.gcr);
    EXPECT_NE(damaged.gcr, dump.gcr);

    // gcr is the SHA-256 of the 42 digests, zeros for each "none".
    Bytes all;
    // Each entry is a track number, a space and 64 hex digits or "none". Two digits make a byte,
    // so a track adds 32 bytes and all 42 add 1344. "none" is tested before any parsing, as it is
    // no hex and too short for the later digit pairs.
    for (const std::string& t : dump.tracks) {
        const std::string digest = t.substr(t.find(' ') + 1);
        for (std::size_t k = 0; k < 32; ++k)
            all.push_back(digest == "none" ? 0 : static_cast<std::uint8_t>(std::stoi(digest.substr(2 * k, 2), nullptr, 16)));
    }
    fixture::write_file(dir.path / "all", all);
    EXPECT_EQ(dump.gcr, first_word(fixture::run("/usr/bin/sha256sum", {"all"}, dir.path).out));
}

TEST(GcrdumpHash, FilesAsTheDosChainsThem)
{
    fixture::TempDir dir;
    // The type byte has bit 7 set for a closed file, so 0x82 is a closed PRG, 0x84 a closed REL,
    // and 0x01 a SEQ left open, shown as "*SEQ". RECORDS fills 130 data sectors and needs two side
    // sectors, as one covers 120, hence its 132 blocks below.
    std::vector<fixture::D64File> files = {
        {"HELLO", 0x82, fixture::file_bytes(3000, 1)},
        {"GONE", 0x82, fixture::file_bytes(300, 2)},
        {"OPEN", 0x01, fixture::file_bytes(10, 3)},
        {"LOOPY", 0x82, fixture::file_bytes(2000, 4)},
        {"RECORDS", 0x84, fixture::file_bytes(130 * 254, 5), 64},
    };
    fixture::BuiltD64 built = fixture::build_d64(files);
    built.image[built.entry_at[1] + 2] = 0x00; // GONE scratched
    // Sends LOOPY's sixth sector back to its second. Reading then yields six different sectors, 6
    // * 254 bytes, before it meets one again. The digest covers just those, while the entry still
    // says 8 blocks.
    link(built.image, built.chains[3][5], built.chains[3][1]);
    fixture::write_file(dir.path / "disk.d64", built.image);
    // Hashes the first `bytes` bytes of a file's original content with an outside tool. It
    // rewrites "part" on each call, which is harmless because the digest is returned before the
    // next call.
    auto expected_digest = [&](std::size_t file, std::size_t bytes) {
        const Bytes& b = files[file].bytes;
        fixture::write_file(dir.path / "part", Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(bytes)));
        return first_word(fixture::run("/usr/bin/sha256sum", {"part"}, dir.path).out);
    };
    const auto [t5, s5] = built.chains[3][5];
    const auto [t1, s1] = built.chains[3][1];

    const auto r = gcrdump({"hash", "disk.d64"}, dir.path);
    EXPECT_EQ(r.status, 0);
    // A loop is only a warning: the status stays 0 and the file is still listed, with the digest
    // of what could be read.
    EXPECT_EQ(r.err, "gcrdump: disk.d64: warning: file \"LOOPY\": loops: track " + std::to_string(t5) + " sector " +
                         std::to_string(s5) + " links to track " + std::to_string(t1) + " sector " +
                         std::to_string(s1) + " again\n");
    // The list is compared whole, which also proves that the scratched GONE is left out. It is why
    // OPEN, third on the disk, is files[1] in the JSON below.
    EXPECT_EQ(hash_lines(r.out).files, (std::vector<std::string>{
                                           "file PRG 12 " + expected_digest(0, 3000) + " HELLO",
                                           "file *SEQ 1 " + expected_digest(2, 10) + " OPEN",
                                           "file PRG 8 " + expected_digest(3, 6 * 254) + " LOOPY",
                                           "file REL 132 " + expected_digest(4, 130 * 254) + " RECORDS",
                                       }));
    const Json j = Json::parse(gcrdump({"hash", "--json", "disk.d64"}, dir.path).out);
    EXPECT_EQ(j["files"][1], Json::parse(R"({"name":"OPEN","type":"SEQ","blocks":1,"sha256":")" +
                                         expected_digest(2, 10) + R"(","closed":false})"));
    EXPECT_TRUE(j["tracks"].is_null());
    EXPECT_TRUE(j["gcr"].is_null());

    // Without a readable track 18 sector 0 there is no directory.
    Bytes no_bam = built.image;
    no_bam.resize(174848 + 683, 0x01);
    // Dividing the byte offset by 256 gives the sector's place in the image, 17 * 21 = 357 for
    // track 18 sector 0, and so the place of its error byte. The sector's data is untouched; the
    // error byte alone makes it count as unreadable.
    no_bam[174848 + fixture::d64_offset(18, 0) / 256] = 0x09;
    fixture::write_file(dir.path / "no-bam.d64", no_bam);
    EXPECT_EQ(hash_lines(gcrdump({"hash", "no-bam.d64"}, dir.path).out).files,
              std::vector<std::string>{"files none (no directory)"});
    EXPECT_TRUE(Json::parse(gcrdump({"hash", "--json", "no-bam.d64"}, dir.path).out)["files"].is_null());
}

TEST(GcrdumpHash, UnreadableFilesAndFilesWithoutFingerprints)
{
    fixture::TempDir dir;
    Bytes cut = fixture::disk_g64(ID);
    // 100 bytes keep the signature but end inside the tables, so the file is known as a G64 that
    // cannot be read further.
    cut.resize(100);
    fixture::write_file(dir.path / "cut.g64", cut);
    const auto r = gcrdump({"hash", "--json", "missing", "cut.g64"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gcrdump: missing: cannot open: No such file or directory\n"
                     "gcrdump: cut.g64: warning: G64 image cut short: its tables of 84 slots end at byte 684, the "
                     "file at 100; only the file's digests\n");
    const auto docs = json_lines(r.out);
    ASSERT_EQ(docs.size(), 2u);
    // A file that cannot be opened still gets its line, with each of these fields present and
    // null, so the output keeps one line per argument.
    for (const char* field : {"size", "crc32", "md5", "sha1", "sha256", "sectors", "tracks", "gcr", "files"})
        EXPECT_TRUE(docs[0][field].is_null()) << field;
    EXPECT_EQ(docs[1]["size"], 100);
    for (const char* field : {"sectors", "tracks", "gcr", "files"})
        EXPECT_TRUE(docs[1][field].is_null()) << field;
    // On its own the cut image gives status 0: its digests are complete, and the lack of
    // fingerprints is only a warning. The 2 above therefore came from the missing file.
    EXPECT_EQ(gcrdump({"hash", "cut.g64"}, dir.path).status, 0);
}

} // namespace

namespace {

// Merge and compare read G64 images as they read dumps: a G64 that gcrdump
// g64 writes of a read stands for that read.
TEST(GcrdumpG64Input, MergeAndCompareTakeG64sAsReads)
{
    fixture::TempDir dir;
    auto reads = fixture::damaged_reads();
    // A fourth read equal to read 0 but for where the reading starts on the track. It is used for
    // compare only, not for the merges.
    fixture::DiskRead shifted = reads[0];
    shifted.start_shift = 3000;
    reads.push_back(shifted);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const std::string name = "read" + std::to_string(i);
        fixture::write_file(dir.path / (name + ".raw"), fixture::read_dump(reads[i]));
        ASSERT_EQ(gcrdump({"g64", "-q", name + ".raw"}, dir.path).err, "");
    }
    // The mixed merge replaces reads 0 and 2 by their G64s and keeps the order of the reads. The
    // result must match the all-dump merge byte for byte in both output formats.
    for (const char* format : {"d64", "g64"}) {
        SCOPED_TRACE(format);
        const std::string ext = std::string(".") + format;
        const auto dumps = gcrdump({"merge", "--format", format, "-o", "dumps" + ext, "read0.raw", "read1.raw",
                                    "read2.raw"}, dir.path);
        const auto mixed = gcrdump({"merge", "--format", format, "-o", "mixed" + ext, "read0.g64", "read1.raw",
                                    "read2.g64"}, dir.path);
        EXPECT_EQ(mixed.status, dumps.status);
        EXPECT_EQ(mixed.err, "");
        EXPECT_TRUE(cli::same_bytes(fixture::read_file(dir.path / ("mixed" + ext)),
                                    fixture::read_file(dir.path / ("dumps" + ext))));
    }
    // Both images hold the same revolutions begun at different points, so compare has to line them
    // up before it can call them identical.
    auto r = gcrdump({"compare", "read0.g64", "read3.g64"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("read0.g64 and read3.g64: identical"), std::string::npos) << r.out;
    r = gcrdump({"compare", "read0.g64", "read1.raw"}, dir.path);
    EXPECT_EQ(r.status, 1);
    // Both revolutions have the zone's length, so the difference found here is one of content.
    // Only the start of the line is checked.
    EXPECT_NE(r.out.find("track 5: A 7692, B 7692 bytes, "), std::string::npos) << r.out;

    // A record longer than a block: compared whole, and kept whole in a
    // merged G64.
    fixture::write_file(dir.path / "strange.g64", strange_g64());
    r = gcrdump({"compare", "strange.g64", "strange.g64"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("track 31: A 9000, B 9000 bytes, equal\n"), std::string::npos) << r.out;
    r = gcrdump({"merge", "--format", "g64", "--json", "-o", "merged.g64", "strange.g64", "strange.g64"}, dir.path);
    EXPECT_EQ(r.err, "");
    const Bytes merged = fixture::read_file(dir.path / "merged.g64");
    ASSERT_GT(merged.size(), 12u);
    // Bytes 10 and 11 of the header hold the largest track size, low byte first. It must be 9000
    // here: a merge that kept the usual 7928 would describe a track longer than its own header
    // allows.
    EXPECT_EQ(merged[10] | merged[11] << 8, 9000) << "the header's largest track";
    const auto tracks = fixture::g64_tracks(merged);
    ASSERT_GE(tracks.size(), 31u);
    // Index 30 is track 31. The bytes are compared with a freshly built track, so both a cut to
    // the 8192 bytes of a block and a changed starting point would fail.
    EXPECT_TRUE(tracks[30].revolution == fixture::regular_track(31, ID, 9000));
}

} // namespace
