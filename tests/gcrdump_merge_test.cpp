// End-to-end tests of the built gcrdump's merge and compare: several
// fixture reads of one disk, each damaged its own way, go in as dumps; the
// merged image, the lines on both streams and the exit status must be what
// the merge and compare rules give for those reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "fixture.hpp"
#include "gcr/compare.hpp"
#include "gcr/g64_format.hpp"

namespace {

using fixture::Bytes;
using fixture::DiskRead;
using F = fixture::SectorFault;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// 683 sectors of 256 bytes make 174848 bytes. An image that also carries one error byte for each
// sector has 683 more, which gives 175531.
constexpr std::size_t D64_35 = 174848, D64_35_ERRORS = 175531;
constexpr int SECTORS_35 = 683;
// Track 18 sector 0 of a D64, and the disk name in it (16 bytes, padded
// with 0xA0), written out here rather than taken from the library.
constexpr std::size_t DIRECTORY_AT = 357 * 256, NAME_AT = 0x90;
// File names by position in a list of reads. Index i here, in the list of reads and in
// Notable::from must mean the same read, and a test can write at most these four.
const char* const NAMES[] = {"a.raw", "b.raw", "c.raw", "d.raw"};

// The tool runs inside the test's own directory, so the relative names in `args` also come back
// unchanged in its messages and can be compared as whole strings.
fixture::RunResult gcrdump(const std::vector<std::string>& args, const fs::path& dir)
{
    return fixture::run(GCRDUMP_PATH, args, dir);
}

// A D64 of the fixture's data with `name` as its disk name.
Bytes named(Bytes d64, const std::string& name)
{
    // The whole field is padded first, then the name goes over its start: "MERGE TEST" leaves ten
    // letters and six bytes of 0xA0. The copy has no limit of its own, so `name` must have at most
    // 16 characters or it runs on into the bytes after the field.
    std::fill_n(d64.begin() + DIRECTORY_AT + NAME_AT, 16, 0xA0);
    std::copy(name.begin(), name.end(), d64.begin() + DIRECTORY_AT + NAME_AT);
    return d64;
}

// The undamaged disk that most of these tests compare with. It is built on the first call and
// kept, so the returned reference stays valid and can serve as the default argument of read_of().
const Bytes& disk()
{
    static const Bytes d64 = named(fixture::disk_d64(), "MERGE TEST");
    return d64;
}

// A second disk whose data differs from disk() in every sector; the --force-mix test counts on
// that when it expects all 683 to be unstable. The ID is not set here, so a read of this disk
// keeps the default 41 42 unless the test changes it.
const Bytes& other_disk()
{
    DiskRead other;
    other.disk = 1;
    static const Bytes d64 = named(fixture::read_disk_d64(other), "OTHER DISK");
    return d64;
}

// Builds one read of `d64` with the given damage and everything else at the fixture's defaults,
// including the ID, which the reports show as 41 42. An empty list gives an undamaged read.
DiskRead read_of(std::vector<fixture::ReadFault> faults, const Bytes& d64 = disk())
{
    DiskRead r;
    r.d64 = d64;
    r.faults = std::move(faults);
    return r;
}

// The fixture's three damaged reads (see damaged_reads()), of the named disk.
std::vector<DiskRead> damaged()
{
    auto reads = fixture::damaged_reads();
    // Only the data under the damage is replaced. The reports are expected to show the name "MERGE
    // TEST", so each read has to be of disk().
    for (auto& r : reads)
        r.d64 = disk();
    return reads;
}

// Writes the reads as a.raw, b.raw, ... into `dir`; gives their names.
std::vector<std::string> write_reads(const std::vector<DiskRead>& reads, const fs::path& dir)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        // The dump is made anew from the description on each call. Tests later call read_dump() on
        // the same DiskRead and expect the same bytes, for example to show that a dump on disk did
        // not change.
        fixture::write_file(dir / NAMES[i], fixture::read_dump(reads[i]));
        names.push_back(NAMES[i]);
    }
    return names;
}

// Appends `more` after `args` and keeps both orders. That matters for merge: the first dump names
// the image and is the read that wins a tie.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// ---- merge into a D64 ------------------------------------------------------

// A sector the report must name: good in no read, from a read other than
// the first, or unstable. Every other sector is good and from read 0.
struct Notable {
    int track, sector;
    // Index of the read in command-line order: 0 is a.raw, 1 is b.raw.
    std::size_t from;
    int code; // in the image
    // One code for each read, in command-line order, where 1 is good. {5, 1} means a bad data
    // checksum in a.raw and a good sector in b.raw.
    std::vector<int> codes;
    bool unstable;
};

// Every sector of `track` good from read `from` but in read 0, which gives
// it `code_in_first`; for a track that one read lost.
std::vector<Notable> whole_track(int track, std::size_t from, int code_in_first, std::size_t reads)
{
    std::vector<Notable> n;
    for (int s = 0; s < fixture::sector_count(track); ++s) {
        // All reads start as good and only read 0 gets the other code. whole_track(33, 1, 3, 2)
        // gives 17 entries, sectors 0 to 16, each with codes {3, 1} and taken from read 1.
        std::vector<int> codes(reads, 1);
        codes[0] = code_in_first;
        n.push_back({track, s, from, 1, codes, false});
    }
    return n;
}

// The text report's line for one sector. {1, 0, 1, 1, {5, 1}, false} becomes "track 1 sector 0:
// good from b.raw (codes 5 1)"; a sector bad in every read shows "code 5" in place of "good".
std::string notable_line(const Notable& n, const std::vector<std::string>& names)
{
    std::string codes;
    for (const int c : n.codes) {
        if (!codes.empty())
            codes += ' ';
        codes += std::to_string(c);
    }
    return "track " + std::to_string(n.track) + " sector " + std::to_string(n.sector) + ": " +
           (n.code == 1 ? std::string("good") : "code " + std::to_string(n.code)) + " from " + names[n.from] +
           " (codes " + codes + ")" + (n.unstable ? ", unstable" : "") + "\n";
}

// The D64 the notable sectors make of the reads: each sector's data as the
// read it comes from decodes it, its code as the error byte.
Bytes expected_d64(const std::vector<DiskRead>& reads, const std::vector<Notable>& notable)
{
    std::vector<fixture::DecodedRead> decoded;
    for (const auto& r : reads)
        decoded.push_back(fixture::decode_read(fixture::read_dump(r)));
    Bytes image;
    std::vector<std::uint8_t> codes;
    for (int t = 1; t <= 35; ++t)
        for (int s = 0; s < fixture::sector_count(t); ++s) {
            // A sector that is not in `notable` comes from read 0 with code 1. The table of a case
            // must therefore name each sector for which that is not so, or the expected image is
            // wrong.
            std::size_t from = 0;
            int code = 1;
            for (const Notable& n : notable)
                if (n.track == t && n.sector == s) {
                    from = n.from;
                    code = n.code;
                }
            const auto& data = decoded[from].track(t).data[static_cast<std::size_t>(s)];
            image.insert(image.end(), data.begin(), data.end());
            codes.push_back(static_cast<std::uint8_t>(code));
        }
    // The error bytes go in as one block after all the data, and only when some sector is not
    // good. A merge with 30/2 bad gives 175531 bytes; one with every sector good, even if some are
    // unstable, stays at 174848.
    if (std::any_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c != 1; }))
        image.insert(image.end(), codes.begin(), codes.end());
    return image;
}

struct MergeCase {
    const char* what;
    std::vector<DiskRead> reads;
    std::vector<std::string> read_lines; // "a.raw: ID ..., N of 683 sectors good"
    std::string holds;                   // what the image line says after the name
    std::vector<Notable> notable;
    // Expected exit status: 0 when every sector is good and stable, 1 when one is bad or unstable.
    // The image is written in both cases.
    int status;
    // The image is the disk as written, byte for byte.
    bool whole_disk;
};

std::vector<MergeCase> merge_cases()
{
    // The starts of the lines for a.raw and b.raw. Where b.raw lost track 18 sector 0 it has no
    // name to show, but it still has an ID.
    const std::string a = "a.raw: ID 41 42, name \"MERGE TEST\", ", b_no_name = "b.raw: ID 41 42, no name, ";
    std::vector<MergeCase> cases;

    // Each read damaged where the other is not: the disk comes back whole.
    MergeCase two{"two reads, each damaged where the other is not",
                  {read_of({{1, 0, F::data_checksum}, {5, 3, F::no_header}, {33, 0, F::unformatted_track}}),
                   read_of({{12, 7, F::other_id}, {18, 0, F::header_checksum}, {30, 2, F::no_data_sync}})},
                  {a + "664 of 683 sectors good", b_no_name + "680 of 683 sectors good"},
                  "35 tracks, 683 sectors, 683 good, 0 unstable",
                  {{1, 0, 1, 1, {5, 1}, false}, {5, 3, 1, 1, {2, 1}, false}},
                  0,
                  true};
    // Read 0 lost sectors 1/0 and 5/3 and the 17 of track 33, hence 683 - 19 = 664 good. The three
    // sectors that read 1 lost are good in read 0, so they are not notable. The report lists
    // sectors in disk order, so track 33 must be added after tracks 1 and 5.
    const auto track33 = whole_track(33, 1, 3, 2);
    two.notable.insert(two.notable.end(), track33.begin(), track33.end());
    cases.push_back(two);

    // The three damaged reads: 20/4 good in all, two against one; 22/9 good
    // in two with one data each, read 0's wins; 30/2 bad in all three.
    MergeCase three{"the fixture's three damaged reads",
                    damaged(),
                    {a + "664 of 683 sectors good", b_no_name + "680 of 683 sectors good",
                     "c.raw: ID 41 42, name \"MERGE TEST\", 680 of 683 sectors good"},
                    "35 tracks, 683 sectors, 682 good, 2 unstable",
                    {{1, 0, 1, 1, {5, 1, 1}, false},
                     {20, 4, 1, 1, {1, 1, 1}, true},
                     {22, 9, 0, 1, {1, 1, 5}, true},
                     {30, 2, 1, 5, {2, 5, 4}, false}},
                    1,
                    false};
    // Three codes for each sector now, {3, 1, 1}. Reads 1 and 2 both have the track and read 1
    // supplies it, since it comes first.
    const auto track33_of_three = whole_track(33, 1, 3, 3);
    three.notable.insert(three.notable.end(), track33_of_three.begin(), track33_of_three.end());
    cases.push_back(three);

    // Both reads decode 7/3 without an error but disagree on its data, one against one. No
    // majority exists, so read 0's altered data goes into the image. All 683 sectors count as
    // good, yet the status is 1 and the result is not the disk as written.
    cases.push_back({"good in both reads, with other data: unstable, the first read's",
                     {read_of({{7, 3, F::other_data}}), read_of({})},
                     {a + "683 of 683 sectors good", "b.raw: ID 41 42, name \"MERGE TEST\", 683 of 683 sectors good"},
                     "35 tracks, 683 sectors, 683 good, 1 unstable",
                     {{7, 3, 0, 1, {1, 1}, true}},
                     1,
                     false});

    // Bad in every read: 9 before 4 before 2, and 5 before 11 before 9.
    cases.push_back({"bad in every read, each its own way: the best code",
                     {read_of({{9, 1, F::no_header}, {10, 0, F::data_checksum}}),
                      read_of({{9, 1, F::header_checksum}, {10, 0, F::other_id}}),
                      read_of({{9, 1, F::no_data_sync}, {10, 0, F::header_checksum}})},
                     {a + "681 of 683 sectors good", "b.raw: ID 41 42, name \"MERGE TEST\", 681 of 683 sectors good",
                      "c.raw: ID 41 42, name \"MERGE TEST\", 681 of 683 sectors good"},
                     "35 tracks, 683 sectors, 681 good, 0 unstable",
                     {{9, 1, 1, 9, {2, 9, 4}, false}, {10, 0, 0, 5, {5, 11, 9}, false}},
                     1,
                     false});
    // The order of the cases matters: JsonObject takes the one with the three damaged reads by its
    // index, 1.
    return cases;
}

// Runs each case through the tool and compares the whole text output, not parts of it: a line for
// each read, the line for the image, then the notable sectors. An extra, missing or reordered line
// fails the test.
TEST(GcrdumpMerge, D64TakesEachSectorByTheRules)
{
    for (const auto& c : merge_cases()) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        const auto names = write_reads(c.reads, dir.path);
        const auto r = gcrdump(with({"merge"}, names), dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        std::string out;
        for (const auto& line : c.read_lines)
            out += line + "\n";
        // The image line joins the dumps in call order, as in "a.raw + b.raw -> a.d64: ". Without
        // -o the image takes the name of the first dump.
        std::string all = names[0];
        for (std::size_t i = 1; i < names.size(); ++i)
            all += " + " + names[i];
        out += all + " -> a.d64: " + c.holds + "\n";
        for (const Notable& n : c.notable)
            out += notable_line(n, names);
        EXPECT_EQ(r.out, out);

        const Bytes image = fixture::read_file(dir.path / "a.d64");
        // expected_d64() depends on the table of the case and on the fixture's decoder. Where the
        // disk should come back whole, the second check compares with disk() itself, which depends
        // on neither.
        EXPECT_TRUE(cli::same_bytes(image, expected_d64(c.reads, c.notable)));
        if (c.whole_disk) {
            EXPECT_TRUE(cli::same_bytes(image, disk())) << "not the disk as written";
        }
    }
}

// The same three reads as the second merge case, now through --json, so the object must carry the
// facts of the text report under its own keys. Each notable entry has `codes` but no separate key
// for the code that went into the image.
TEST(GcrdumpMerge, JsonObject)
{
    fixture::TempDir dir;
    const auto names = write_reads(damaged(), dir.path);
    const auto r = gcrdump(with({"merge", "--json", "-o", "best.d64"}, names), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // The count of line feeds shows that the object is not pretty-printed and that nothing else
    // was printed with it.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one compact line";
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["image"], "best.d64");
    EXPECT_EQ(j["status"], "faults");
    EXPECT_TRUE(j["error"].is_null());
    // All three reads get their ID from track 18, even b.raw, whose disk name is null: losing the
    // sector with the name does not lose the ID.
    const Json id = {{"bytes", {0x41, 0x42}}, {"source", "track 18"}};
    EXPECT_EQ(j["reads"], Json::array({{{"dump", "a.raw"}, {"id", id}, {"disk_name", "MERGE TEST"}, {"good", 664}},
                                       {{"dump", "b.raw"}, {"id", id}, {"disk_name", nullptr}, {"good", 680}},
                                       {{"dump", "c.raw"}, {"id", id}, {"disk_name", "MERGE TEST"}, {"good", 680}}}));
    EXPECT_EQ(j["tracks"], 35);
    EXPECT_EQ(j["good"], 682);
    EXPECT_EQ(j["unstable"], 2);
    // The vector is kept in a variable because `three` refers to an element of it.
    const auto cases = merge_cases();
    const MergeCase& three = cases[1];
    Json notable = Json::array();
    for (const Notable& n : three.notable)
        notable.push_back(
            {{"track", n.track}, {"sector", n.sector}, {"from", n.from}, {"codes", n.codes}, {"unstable", n.unstable}});
    EXPECT_EQ(j["notable"], notable);
    // Sector 30/2 is bad in all three reads, so the image carries the error bytes.
    EXPECT_EQ(fixture::read_file(dir.path / "best.d64").size(), D64_35_ERRORS);
}

TEST(GcrdumpMerge, TracksAutoTakesFortyWhenAnyReadUsesThem)
{
    // A read of a 40-track disk that lost track 37, one that completes it,
    // and one of its first 35 tracks only.
    DiskRead forty = read_of({{37, 0, F::unformatted_track}}, named(fixture::disk_d64_of(40), "MERGE TEST"));
    // read_of() leaves the track count at the fixture's default, so it is set here. The copy made
    // next inherits the 40 tracks, and its fault list is replaced, not extended: it has track 37
    // but lost 2/0. The two reads then cover each other.
    forty.tracks = 40;
    DiskRead other_forty = forty;
    other_forty.faults = {{2, 0, F::data_checksum}};
    // Same 40-track data, but the track count stays at the default, so this read ends at track 35.
    const DiskRead thirty_five = read_of({}, forty.d64);
    struct Case {
        const char* what;
        std::vector<DiskRead> reads;
        std::vector<std::string> options;
        int tracks;
        int status; // 1: track 37 in no read
    };
    // The tool has to look at all the reads to choose the track count, so the 40-track read is put
    // both first and second. An explicit --tracks wins either way: 35 leaves track 37 out and the
    // merge is complete, while 40 with two 35-track reads leaves tracks 36 to 40 without data.
    const std::vector<Case> cases = {
        {"the first read uses 40 tracks", {forty, thirty_five}, {}, 40, 1},
        {"only the second read does", {thirty_five, forty}, {}, 40, 1},
        {"two 40-track reads complete each other", {forty, other_forty}, {}, 40, 0},
        {"kept to 35", {forty, thirty_five}, {"--tracks", "35"}, 35, 0},
        {"none uses 40, 40 asked for", {thirty_five, thirty_five}, {"--tracks", "40"}, 40, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        const auto names = write_reads(c.reads, dir.path);
        const auto r = gcrdump(with(with({"merge", "--json"}, c.options), names), dir.path);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(Json::parse(r.out)["tracks"], c.tracks);
        const Bytes image = fixture::read_file(dir.path / "a.d64");
        // 40 tracks are 768 sectors of 256 bytes, 196608 in all.
        const std::size_t data = c.tracks == 40 ? 196608 : D64_35;
        // Dividing by 256 and multiplying by 257 adds one error byte for each sector: 196608
        // becomes 197376 and 174848 becomes 175531. This has to be an ASSERT, because the next
        // comparison reads that far into the image.
        ASSERT_EQ(image.size(), c.status == 0 ? data : data / 256 * 257);
        // When track 37 is missing the image cannot match the disk there, so only the 35 tracks
        // that are complete in every case are compared.
        EXPECT_TRUE(std::equal(forty.d64.begin(), forty.d64.begin() + (c.status == 0 ? data : D64_35), image.begin()));
    }
}

// ---- one disk, or not -------------------------------------------------------

TEST(GcrdumpMerge, ReadsOfTwoDisksAreRefusedUnlessMixingIsAsked)
{
    // Three kinds of second read: another ID and name, the same ID with another name, and no ID at
    // all. The second shows that a matching ID alone does not make two reads one disk.
    DiskRead other = read_of({}, other_disk());
    other.id = {0x39, 0x39};
    const DiskRead same_id = read_of({}, other_disk());
    DiskRead blank = read_of({});
    // One fault on each of the 35 tracks leaves no header to take an ID from. The tests below
    // recognise this read by its 35 faults.
    for (int t = 1; t <= 35; ++t)
        blank.faults.push_back({t, 0, F::unformatted_track});
    const std::string first = "a.raw: ID 41 42, name \"MERGE TEST\"; ";
    const std::string mix = " (--force-mix merges them anyway)\n";
    struct Case {
        const char* what;
        DiskRead second;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"another disk", other, first + "b.raw: ID 39 39, name \"OTHER DISK\""},
        {"another disk with the same ID", same_id, first + "b.raw: ID 41 42, name \"OTHER DISK\""},
        {"a read without any ID", blank, first + "b.raw: no ID, no name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        const auto names = write_reads({read_of({}), c.second}, dir.path);
        auto r = gcrdump({"merge", "a.raw", "b.raw"}, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Only the blank read gets this warning. It comes before the refusal, as it arises while
        // the dump is decoded and the refusal needs both reads.
        const std::string warning =
            c.second.faults.size() == 35 ? "gcrdump: b.raw: warning: no header carries a disk ID; sectors decoded "
                                           "against 00 00\n"
                                         : "";
        EXPECT_EQ(r.err, warning + "gcrdump: the reads are not of one disk: " + c.refusal + mix);
        // Only the two dumps may be in the directory, so a refused merge leaves no image and no
        // temporary file.
        EXPECT_EQ(fixture::listing(dir.path), names) << "an image was written";

        r = gcrdump({"merge", "--json", "a.raw", "b.raw"}, dir.path);
        EXPECT_EQ(r.status, 2);
        Json j = Json::parse(r.out);
        EXPECT_EQ(j["status"], "failed");
        // The JSON error is the message of standard error without the "gcrdump: " in front and
        // without the line feed, which substr() cuts off here. `reads` is still filled in, since
        // both dumps were read before the refusal.
        EXPECT_EQ(j["error"], "the reads are not of one disk: " + c.refusal + mix.substr(0, mix.size() - 1));
        EXPECT_EQ(j["reads"].size(), 2u);
        EXPECT_TRUE(j["notable"].is_null());

        // Mixed on request: every sector good in both, the first read's data.
        r = gcrdump({"merge", "--force-mix", "--json", "a.raw", "b.raw"}, dir.path);
        j = Json::parse(r.out);
        EXPECT_EQ(j["error"], nullptr);
        EXPECT_EQ(fixture::read_file(dir.path / "a.d64").size() >= D64_35, true);
        const Bytes image = fixture::read_file(dir.path / "a.d64");
        EXPECT_TRUE(std::equal(disk().begin(), disk().end(), image.begin())) << "not the first read's data";
        // An empty fault list means one of the two foreign disks: each sector is good in both
        // reads with different data, one against one. The blank read offers no good sector, so
        // nothing contradicts read 0 and the merge ends with status 0.
        if (c.second.faults.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(j["unstable"], SECTORS_35) << "two disks' data: every sector unstable";
        } else {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(j["unstable"], 0);
        }
    }
}

// ---- merge into a G64 -------------------------------------------------------

struct Slot {
    // The slot's entry in the speed table, kept as the raw 32-bit value.
    std::uint32_t speed = 0;
    Bytes track; // empty for an empty slot
};

// Takes a G64 apart without the library. Bytes 10 and 11 hold the largest track size, returned
// through `max`; 84 offsets of four bytes follow from byte 12, and 84 speed entries from byte 348.
// Slot 0 is track 1, slot 1 is track 1.5, slot 2 is track 2. `g64` must be a complete image with
// 84 slots.
std::vector<Slot> slots_of(const Bytes& g64, std::size_t& max)
{
    max = g64[10] | (g64[11] << 8);
    std::vector<Slot> slots(84);
    for (std::size_t k = 0; k < slots.size(); ++k) {
        // Little-endian. The top byte is made unsigned before its shift, so a value of 0x80 or
        // more does not land in the sign bit of an int.
        const auto le32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(g64[at] | (g64[at + 1] << 8) | (g64[at + 2] << 16)) |
                   (static_cast<std::uint32_t>(g64[at + 3]) << 24);
        };
        // Slot 2, which is track 2, has its offset at byte 20 and its speed at byte 356. An offset
        // of 0 marks an empty slot, whose speed entry is still read and compared.
        const std::uint32_t offset = le32(12 + 4 * k);
        slots[k].speed = le32(12 + 4 * 84 + 4 * k);
        if (offset == 0)
            continue;
        // Each track starts with its own length in two bytes, low byte first, and the data follows
        // right after it.
        const std::size_t length = g64[offset] | (g64[offset + 1] << 8);
        slots[k].track.assign(g64.begin() + offset + 2, g64.begin() + offset + 2 + static_cast<std::ptrdiff_t>(length));
    }
    return slots;
}

// A D64 merge chooses sector by sector, but a G64 merge chooses whole revolutions. Each slot of
// the merged image must therefore equal the same slot of one read's own G64, which the test makes
// with the g64 command.
TEST(GcrdumpMerge, G64TakesEachSlotFromTheReadWithTheMostGoodSectors)
{
    fixture::TempDir dir;
    const auto reads = damaged();
    const auto names = write_reads(reads, dir.path);
    const auto r = gcrdump(with({"merge", "--format", "g64", "--json"}, names), dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::vector<std::vector<Slot>> single;
    for (const auto& name : names) {
        // a.raw is the read without a revolution on track 33, and its conversion alone ends with
        // status 1. b.raw and c.raw have bad sectors too, yet theirs ends with 0.
        ASSERT_EQ(gcrdump({"g64", "-o", name + ".g64", name}, dir.path).status, name == "a.raw" ? 1 : 0);
        std::size_t max = 0;
        single.push_back(slots_of(fixture::read_file(dir.path / (name + ".g64")), max));
    }
    std::size_t max = 0;
    const auto merged = slots_of(fixture::read_file(dir.path / "a.g64"), max);
    EXPECT_EQ(max, fixture::LONG_REVOLUTION) << "read 0's long track 2 is kept whole";

    // Read 0 but where another has more good sectors (tracks 1 and 33) or
    // is the first with a revolution (half track 5.5); half tracks without
    // one in any read stay empty.
    for (std::size_t k = 0; k < 84; ++k) {
        SCOPED_TRACE("slot " + std::to_string(k));
        std::size_t from = 0;
        // An odd slot is the half track after the slot before it, so the slot of track 5 plus 1 is
        // 5.5. Slot 17.5 needs no entry here, because read 0 itself has that revolution.
        if (k == g64_slot_of_track(1) || k == g64_slot_of_track(33) || k == g64_slot_of_track(5) + 1)
            from = 1;
        EXPECT_TRUE(merged[k].track == single[from][k].track);
        EXPECT_EQ(merged[k].speed, single[from][k].speed);
        const bool half_with_revolution = k == g64_slot_of_track(5) + 1 || k == g64_slot_of_track(17) + 1;
        // Odd slots are the half tracks. This check makes sure that the two with data are really
        // there; comparing two empty slots would pass as well.
        if (k % 2 == 1) {
            EXPECT_EQ(merged[k].track.empty(), !half_with_revolution);
        }
    }
    EXPECT_EQ(merged[g64_slot_of_track(2)].track.size(), fixture::LONG_REVOLUTION);

    // The report counts the sectors the G64 holds: track 30 is read 0's,
    // whose 30/2 has no header; tracks 1 and 33 are read 1's.
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["image"], "a.g64");
    EXPECT_EQ(j["tracks"], 35);
    EXPECT_EQ(j["good"], SECTORS_35 - 1);
    EXPECT_EQ(j["unstable"], 2);
    std::set<std::string> notable;
    for (const Json& n : j["notable"]) {
        const int t = n["track"];
        notable.insert(std::to_string(t) + "/" + std::to_string(n["sector"].get<int>()) + " from " +
                       std::to_string(n["from"].get<int>()) + (n["unstable"].get<bool>() ? " unstable" : ""));
    }
    // 20/4 and 30/2 come from read 1 in the D64 merge but from read 0 here. The vote on 20/4 and
    // the better code on 30/2 cannot move a single sector, and read 0 is not behind in good
    // sectors on either track, so its whole revolution stays.
    std::set<std::string> expected = {"20/4 from 0 unstable", "22/9 from 0 unstable", "30/2 from 0"};
    for (const int t : {1, 33})
        for (int s = 0; s < fixture::sector_count(t); ++s)
            expected.insert(std::to_string(t) + "/" + std::to_string(s) + " from 1");
    EXPECT_EQ(notable, expected);

    // The call with --json already wrote a.g64, so this one needs -f to replace it.
    const auto text = gcrdump(with({"merge", "-f", "--format", "g64"}, names), dir.path);
    EXPECT_NE(text.out.find("a.raw + b.raw + c.raw -> a.g64: 42 tracks (7 fillers), 2 half tracks, longest "
                            "revolution 8000; tracks 1 to 35: 683 sectors, 682 good, 2 unstable\n"),
              std::string::npos)
        << text.out;
    // The D64 merge gives this sector code 5 from b.raw. Here the code is that of the revolution
    // in the image, which is a.raw's.
    EXPECT_NE(text.out.find("track 30 sector 2: code 2 from a.raw (codes 2 5 4)\n"), std::string::npos);
}

// ---- files, streams and failures --------------------------------------------

TEST(GcrdumpMerge, SafeFilesStreamsAndFailures)
{
    // Each read lost one sector that the other has, so every merge that succeeds gives exactly
    // disk() and status 0.
    const std::vector<DiskRead> reads = {read_of({{1, 0, F::data_checksum}}), read_of({{2, 0, F::data_checksum}})};
    // Ten bytes that no merge could produce, so an older image that was kept can be told from a
    // new one.
    const Bytes old(10, 0xAA);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Called after the dumps are written, since the hard link case needs b.raw to exist.
        cli::Setup setup;
        int status;
        std::string err;
        std::vector<std::string> files_after;
    };
    const auto old_image = [&](const fs::path& d) { fixture::write_file(d / "a.d64", old); };
    const auto none = [](const fs::path&) {};
    const std::vector<Case> cases = {
        {"an existing image without -f", {"merge", "a.raw", "b.raw"}, old_image, 2,
         "gcrdump: a.d64 exists (use -f to replace it)\n", {"a.d64", "a.raw", "b.raw"}},
        {"with -f it is replaced", {"merge", "-f", "a.raw", "b.raw"}, old_image, 0, "", {"a.d64", "a.raw", "b.raw"}},
        {"a dump as the image", {"merge", "-f", "-o", "b.raw", "a.raw", "b.raw"}, none, 2,
         "gcrdump: b.raw is a dump of this call; it is never written over\n", {"a.raw", "b.raw"}},
        {"a hard link of a dump as the image", {"merge", "-f", "-o", "x.d64", "a.raw", "b.raw"},
         [](const fs::path& d) { fs::create_hard_link(d / "b.raw", d / "x.d64"); }, 2,
         "gcrdump: x.d64 is a dump of this call; it is never written over\n", {"a.raw", "b.raw", "x.d64"}},
        {"a missing dump", {"merge", "a.raw", "b.raw", "missing.raw"}, none, 2,
         "gcrdump: missing.raw: cannot open: No such file or directory\n", {"a.raw", "b.raw"}},
        {"not a dump", {"merge", "a.raw", "short.raw", "b.raw"},
         [](const fs::path& d) { fixture::write_file(d / "short.raw", Bytes(100, 0)); }, 2,
         "gcrdump: short.raw: neither a raw track dump nor a G64 image: it begins with neither ORKA-1541-RAW "
         "nor GCR-1541\n",
         {"a.raw", "b.raw", "short.raw"}},
        {"named after the first dump, .g64", {"merge", "--format", "g64", "b.raw", "a.raw"}, none, 0, "",
         {"a.raw", "b.g64", "b.raw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        write_reads(reads, dir.path);
        c.setup(dir.path);
        const auto r = gcrdump(c.args, dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // The list is complete and in sorted order, so it catches a leftover temporary file as
        // well as a missing dump.
        EXPECT_EQ(fixture::listing(dir.path), c.files_after) << "a temporary file was left, or a file lost";
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
        }
        // Checked in each case, but it matters most where the image is b.raw itself or a hard link
        // to it: with -f given, only the check against the dumps of the call keeps the file from
        // being replaced.
        EXPECT_TRUE(fixture::read_file(dir.path / "b.raw") == fixture::read_dump(reads[1])) << "a dump changed";
        // Cases without an a.d64 skip this. With status 2 the file must still be the ten old
        // bytes; with status 0 it must be the merged disk.
        if (fs::exists(dir.path / "a.d64")) {
            EXPECT_TRUE(fixture::read_file(dir.path / "a.d64") == (c.status == 2 ? old : disk()))
                << "the older image was lost, or the new one is not the disk";
        }
    }

    // A dump from standard input, and the image on standard output with
    // the report on standard error.
    fixture::TempDir dir;
    write_reads(reads, dir.path);
    // b.raw is fed in as standard input, and the report calls it "standard input" instead of a
    // file name.
    auto r = fixture::run_with(GCRDUMP_PATH, {"merge", "a.raw", "-"}, dir.path, dir.path / "b.raw");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("a.raw + standard input -> a.d64: "), std::string::npos) << r.out;
    EXPECT_TRUE(fixture::read_file(dir.path / "a.d64") == disk());
    r = gcrdump({"merge", "-o", "-", "a.raw", "b.raw"}, dir.path);
    EXPECT_EQ(r.status, 0);
    // Comparing the whole of standard output shows that no report text got mixed into the image.
    EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == disk());
    EXPECT_NE(r.err.find("a.raw + b.raw -> standard output: 35 tracks, 683 sectors, 683 good, 0 unstable\n"),
              std::string::npos)
        << r.err;
    r = gcrdump({"merge", "--json", "a.raw", "missing.raw"}, dir.path);
    EXPECT_EQ(r.status, 2);
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["error"], "missing.raw: cannot open: No such file or directory");
    // Null, not a shorter list: one dump that cannot be opened means no read is reported, unlike
    // the refusal of two disks, where both are.
    EXPECT_TRUE(j["reads"].is_null());
}

TEST(GcrdumpMerge, UsageErrors)
{
    // An empty second string marks a case in which only the status and the presence of some
    // message are checked, not its wording.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"merge", "a.raw"}, "gcrdump: merge needs two DUMPs or more\n"},
        {{"merge", "-", "a.raw"}, "gcrdump: a merge whose first DUMP is standard input (-) needs -o IMAGE\n"},
        {{"merge", "-o", "x.d64", "-", "-"}, "gcrdump: standard input (-) can be read only once\n"},
        {{"compare", "a.raw"}, "gcrdump: compare needs exactly two DUMPs\n"},
        {{"compare", "a.raw", "b.raw", "c.raw"}, "gcrdump: compare needs exactly two DUMPs\n"},
        {{"merge", "--format", "d71", "a.raw", "b.raw"}, ""},
        {{"merge", "--tracks", "36", "a.raw", "b.raw"}, ""},
        {{"compare", "-o", "x", "a.raw", "b.raw"}, ""},
    };
    for (const auto& [args, err] : cases) {
        SCOPED_TRACE(args.back());
        fixture::TempDir dir;
        const auto r = gcrdump(args, dir.path);
        EXPECT_EQ(r.status, 2);
        if (!err.empty()) {
            EXPECT_EQ(r.err, err + "Run 'gcrdump --help' for more information.\n");
        }
        EXPECT_FALSE(r.err.empty());
        // No dump was ever written here. The exact messages above thus also show that the
        // arguments are checked before a file is opened, and the empty directory shows that no
        // output was started.
        EXPECT_TRUE(fixture::listing(dir.path).empty());
    }
    fixture::TempDir dir;
    for (const char* command : {"merge", "compare"}) {
        const auto h = gcrdump({command, "--help"}, dir.path);
        EXPECT_EQ(h.status, 0);
        EXPECT_NE(h.out.find(std::string("Usage: gcrdump ") + command), std::string::npos);
    }
}

// ---- compare -----------------------------------------------------------------

TEST(GcrdumpCompare, IdenticalAndRotatedReadsAreEqual)
{
    const DiskRead first = damaged()[0];
    DiskRead rotated = first;
    // The same revolutions, recorded from another point. Comparing them byte by byte from the
    // start would find differences, so this case needs a comparison that allows for rotation.
    rotated.start_shift = 3000;
    struct Case {
        const char* what;
        DiskRead b;
    };
    for (const Case& c : {Case{"the same read", first}, Case{"read from other start points", rotated}}) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        write_reads({first, c.b}, dir.path);
        const auto r = gcrdump({"compare", "a.raw", "b.raw"}, dir.path);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Read 0 has no revolution on track 33 and one on half track 17.5.
        std::string out;
        for (int t = 1; t <= 35; ++t) {
            if (t == 33)
                continue;
            // The fixture counts in half tracks, so track t is 2 * t. The length comes from the
            // fixture because track 2 is longer than the others of its speed.
            const std::string length = std::to_string(fixture::read_revolution(first, 2 * t).size());
            out += "track " + std::to_string(t) + ": A " + length + ", B " + length + " bytes, equal\n";
            // Half track 17.5 belongs between 17 and 18 in the report, so it is added inside the
            // loop.
            if (t == 17)
                out += "track 17.5: A 7729, B 7729 bytes, equal\n";
        }
        out += "a.raw and b.raw: identical, 34 tracks and 1 half track compared\n";
        EXPECT_EQ(r.out, out);
        const Json j = Json::parse(gcrdump({"compare", "--json", "a.raw", "b.raw"}, dir.path).out);
        EXPECT_EQ(j["summary"], Json({{"identical", true},
                                      {"tracks", 34},
                                      {"half_tracks", 1},
                                      {"tracks_differ", 0},
                                      {"half_tracks_differ", 0},
                                      {"sectors_differ", 0}}));
        // 34 whole tracks and one half track; a slot that is empty in both reads gets no entry.
        EXPECT_EQ(j["tracks"].size(), 35u);
    }
}

TEST(GcrdumpCompare, DifferentReadsDifferWhereTheirFaultsAre)
{
    const auto reads = damaged();
    fixture::TempDir dir;
    write_reads({reads[0], reads[1]}, dir.path);
    const fixture::DecodedRead a = fixture::decode_read(fixture::read_dump(reads[0]));
    const fixture::DecodedRead b = fixture::decode_read(fixture::read_dump(reads[1]));

    const auto r = gcrdump({"compare", "a.raw", "b.raw"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // Revolutions are indexed by slot, two for each track: track 2 is at 2 and track 5 at 8. The
    // counts come from the library's comparison, so these lines check what the report prints and
    // not the comparison itself.
    const std::size_t track2 = compare_revolutions(a.revolutions[2], b.revolutions[2]).differing_bytes;
    const std::size_t track5 = compare_revolutions(a.revolutions[8], b.revolutions[8]).differing_bytes;
    // Track 2 differs in bytes but in no sector, and track 4 is equal. A revolution that only one
    // read has counts as different, with all its sectors: track 33 supplies 17 of the 23.
    const std::vector<std::string> lines = {
        "track 2: A 8000, B 7692 bytes, " + std::to_string(track2) + " bytes differ\n",
        "track 4: A 7692, B 7692 bytes, equal\n",
        "track 5: A 7692, B 7692 bytes, " + std::to_string(track5) + " bytes differ, sector 3 differs\n",
        "track 5.5: only in B, 7729 bytes\n",
        "track 17.5: only in A, 7729 bytes\n",
        "track 33: only in B, 6250 bytes, sectors 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 differ\n",
        "a.raw and b.raw: 8 of 35 tracks, 2 of 2 half tracks and 23 sectors differ\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;

    const auto jr = gcrdump({"compare", "--json", "a.raw", "b.raw"}, dir.path);
    EXPECT_EQ(jr.status, 1);
    const Json j = Json::parse(jr.out);
    EXPECT_EQ(j["a"], "a.raw");
    EXPECT_EQ(j["b"], "b.raw");
    EXPECT_TRUE(j["error"].is_null());
    // One entry per slot where either read has a revolution, as the rules
    // compare them.
    std::size_t entry = 0;
    for (std::size_t k = 0; k < 84; ++k) {
        if (a.revolutions[k].empty() && b.revolutions[k].empty())
            continue;
        SCOPED_TRACE("slot " + std::to_string(k));
        // Stops before indexing past the end if the report has too few entries; the check of
        // `entry` after the loop catches too many.
        ASSERT_LT(entry, j["tracks"].size());
        const Json& e = j["tracks"][entry++];
        // Slot 0 is half track 2, which is track 1. Slot 9 gives 11, which is track 5.5.
        EXPECT_EQ(e["half_track"], k + 2);
        // A missing revolution is null in the JSON, not a length of 0.
        const auto length = [](const Bytes& rev) { return rev.empty() ? Json(nullptr) : Json(rev.size()); };
        EXPECT_EQ(e["length_a"], length(a.revolutions[k]));
        EXPECT_EQ(e["length_b"], length(b.revolutions[k]));
        const RevolutionComparison c = compare_revolutions(a.revolutions[k], b.revolutions[k]);
        EXPECT_EQ(e["equal"], c.equal);
        EXPECT_EQ(e["differing_bytes"], c.differing_bytes);
        if (k % 2 == 1) {
            // A half track has no sector comparison at all, so the value is null. On a whole track
            // where no sector differs it is an empty array.
            EXPECT_TRUE(e["sectors_differ"].is_null());
            continue;
        }
        const int t = static_cast<int>(k / 2) + 1;
        std::vector<int> differ;
        const auto bits = differing_sectors(a.track(t), b.track(t));
        // 21 is the highest sector count of a track, so the loop covers each track, whatever its
        // own count.
        for (int s = 0; s < 21; ++s)
            if (bits[static_cast<std::size_t>(s)])
                differ.push_back(s);
        EXPECT_EQ(e["sectors_differ"], differ);
    }
    EXPECT_EQ(entry, j["tracks"].size());
    EXPECT_EQ(j["summary"]["identical"], false);
    EXPECT_EQ(j["summary"]["sectors_differ"], 23);

    // A read that cannot be read: status 2, the reason, no comparison.
    const auto missing = gcrdump({"compare", "--json", "a.raw", "gone.raw"}, dir.path);
    EXPECT_EQ(missing.status, 2);
    // The message goes to standard error even with --json, and the object repeats it without the
    // program's name.
    EXPECT_EQ(missing.err, "gcrdump: gone.raw: cannot open: No such file or directory\n");
    const Json failed = Json::parse(missing.out);
    EXPECT_EQ(failed["error"], "gone.raw: cannot open: No such file or directory");
    EXPECT_TRUE(failed["tracks"].is_null());
}

} // namespace
