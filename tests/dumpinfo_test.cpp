// dumpinfo end to end: the built program on dumps of damaged disks, checked
// against what the two converters make of the same dumps, and its disk map
// as a real renderer draws it.
#include <gtest/gtest.h>

#include <memory>

#include <png.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "dumpreport/analysis.hpp"
#include "dumpreport/map.hpp"
#include "gcr/census.hpp"
#include "fixture.hpp"
#include "gcr/codec.hpp"

namespace {

using fixture::Bytes;
using nlohmann::json;

constexpr DiskId ID = {0x41, 0x42};
constexpr DiskId OTHER_ID = {0x39, 0x39};

// What is done to one sector of the fixture disk.
enum class Damage {
    data_checksum,   // a data byte changed, checksum left
    data_marker,     // data block marker 0x06
    wrong_id,        // header written with another disk ID
    header_checksum, // header checksum byte wrong
    header_marker,   // header block marker 0x09
    missing,         // sector not on the track: gap bytes in its place
};

struct SectorDamage {
    int track;
    int sector;
    Damage damage;
};

// Rewrites a field of the header block inside a sector image, recoding its
// two groups, so the header says what a real damaged disk might.
void change_header_byte(Bytes& image, std::size_t index, std::uint8_t flipped_bits)
{
    constexpr std::size_t header_at = SECTOR_SYNC_LENGTH;
    std::array<std::uint8_t, HEADER_BLOCK_SIZE> h{};
    gcr_decode_group(&image[header_at], h.data());
    gcr_decode_group(&image[header_at + GROUP_GCR_SIZE], h.data() + GROUP_DATA_SIZE);
    h[index] ^= flipped_bits;
    gcr_encode_group(h.data(), &image[header_at]);
    gcr_encode_group(h.data() + GROUP_DATA_SIZE, &image[header_at + GROUP_GCR_SIZE]);
}

Bytes damaged_sector(int t, int s, std::optional<Damage> damage)
{
    SectorBuffer data = fixture::disk_data_block(t, s);
    DiskId id = ID;
    switch (damage.value_or(Damage::missing)) {
    case Damage::data_checksum: data[10] ^= 0x40; break;
    case Damage::data_marker: data[0] = 0x06; break;
    case Damage::wrong_id: id = OTHER_ID; break;
    case Damage::missing:
        if (damage)
            return Bytes(SECTOR_IMAGE_SIZE, GAP_BYTE);
        break;
    case Damage::header_checksum:
    case Damage::header_marker: break;
    }
    Bytes image = fixture::sector_image(data, t, s, id);
    if (damage == Damage::header_checksum)
        change_header_byte(image, 1, 0x80);
    if (damage == Damage::header_marker)
        change_header_byte(image, 0, 0x01);
    return image;
}

// The revolution of track `t` of the fixture disk with the damages that
// fall on it; `sectors` limits how many of its sectors are written.
Bytes damaged_track(int t, const std::vector<SectorDamage>& damages, int sectors = -1, std::size_t length = 0)
{
    if (sectors < 0)
        sectors = fixture::sector_count(t);
    std::vector<Bytes> images;
    for (int s = 0; s < sectors; ++s) {
        std::optional<Damage> damage;
        for (const auto& d : damages)
            if (d.track == t && d.sector == s)
                damage = d.damage;
        images.push_back(damaged_sector(t, s, damage));
    }
    if (length == 0)
        length = fixture::zone_length(fixture::zone_of_track(t));
    return fixture::track_from_sectors(images, length);
}

// A block as a drive reads it: the revolution from a start that varies by track.
fixture::DumpBlock track_block(int t, const Bytes& revolution, std::uint8_t half_track = 0)
{
    const std::size_t start = (static_cast<std::size_t>(t) * 1237) % revolution.size();
    return {half_track != 0 ? half_track : static_cast<std::uint8_t>(2 * t),
            static_cast<std::uint8_t>(fixture::zone_of_track(t)),
            fixture::block_bytes(fixture::block_from_revolution(revolution, start))};
}

Bytes noise_revolution()
{
    return Bytes(TRACK_BLOCK_SIZE, GAP_BYTE);
}

// A whole disk: tracks 1 to `tracks`, each damaged as listed; `revolution`
// replaces the revolution of single tracks.
Bytes disk(const std::vector<SectorDamage>& damages, int tracks = 35, const std::map<int, Bytes>& revolution = {})
{
    std::vector<fixture::DumpBlock> blocks;
    for (int t = 1; t <= tracks; ++t) {
        const auto it = revolution.find(t);
        blocks.push_back(track_block(t, it != revolution.end() ? it->second : damaged_track(t, damages)));
    }
    return fixture::build_dump(blocks);
}

fixture::RunResult dumpinfo(const fixture::TempDir& dir, const std::vector<std::string>& args)
{
    return fixture::run(DUMPINFO_PATH, args, dir.path);
}

json report_of(const fixture::TempDir& dir, const std::string& dump)
{
    const auto r = dumpinfo(dir, {"--json", dump});
    EXPECT_EQ(r.err, "");
    return json::parse(r.out, nullptr, false);
}

// The track lengths the G64 converter prints, by track.
std::map<int, int> printed_lengths(const std::string& out)
{
    std::map<int, int> lengths;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        int t = 0, n = 0;
        if (std::sscanf(line.c_str(), "Track: %d - track length: %d", &t, &n) == 2)
            lengths[t] = n;
    }
    return lengths;
}

// ---------------------------------------------------------------------------
// Every code equals the converter's error byte, every revolution the length
// the G64 converter prints, on disks damaged in every way a sector can be.

struct DamageCase {
    const char* name;
    std::vector<SectorDamage> damages;
    std::map<int, Bytes> revolutions;
    // Codes expected at chosen sectors: track, sector, code.
    std::vector<std::array<int, 3>> expect;
};

TEST(Dumpinfo, CodesAndLengthsAgreeWithTheConverters)
{
    const std::vector<DamageCase> cases = {
        {"clean disk", {}, {}, {{1, 0, 1}, {18, 0, 1}, {35, 16, 1}}},
        {"data checksum", {{3, 4, Damage::data_checksum}}, {}, {{3, 4, 5}, {3, 5, 1}}},
        {"data marker", {{20, 0, Damage::data_marker}}, {}, {{20, 0, 4}}},
        {"another disk ID", {{25, 17, Damage::wrong_id}}, {}, {{25, 17, 11}, {25, 16, 1}}},
        {"header checksum", {{31, 1, Damage::header_checksum}}, {}, {{31, 1, 9}}},
        {"header marker", {{10, 6, Damage::header_marker}}, {}, {{10, 6, 2}, {10, 7, 1}}},
        {"missing sector", {{35, 16, Damage::missing}}, {}, {{35, 16, 2}, {35, 15, 1}}},
        {"several on one track",
         {{18, 3, Damage::data_checksum}, {18, 4, Damage::wrong_id}, {18, 10, Damage::missing}},
         {},
         {{18, 3, 5}, {18, 4, 11}, {18, 10, 2}, {18, 0, 1}}},
        // Half a track written: the gap behind it is too long for the drive,
        // so no sector of it reads.
        {"half a track", {}, {{7, damaged_track(7, {}, 10)}}, {{7, 0, 3}, {7, 20, 3}}},
        {"unformatted track", {}, {{12, noise_revolution()}}, {{12, 0, 3}}},
        {"revolution too long to keep",
         {},
         {{2, damaged_track(2, {}, -1, 8000)}},
         {{2, 0, 1}, {2, 20, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", disk(c.damages, 35, c.revolutions));
        const auto r = dumpinfo(dir, {"--json", "disk.raw"});
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;

        fixture::run(MAKED64_PATH, {"disk.raw", "disk.d64"}, dir.path);
        const Bytes d64 = fixture::read_file(dir.path / "disk.d64");
        ASSERT_GE(d64.size(), 683u * 256u);
        const auto g = fixture::run(MAKEG64_PATH, {"disk.raw"}, dir.path);
        const auto lengths = printed_lengths(g.out);

        bool all_good = true;
        std::size_t record = 0;
        for (int t = 1; t <= 35; ++t) {
            const json& row = j["tracks"][t - 1];
            ASSERT_EQ(row["track"], t);
            EXPECT_EQ(row["revolution"].is_null() ? 0 : row["revolution"].get<int>(), lengths.at(t)) << "track " << t;
            for (int s = 0; s < fixture::sector_count(t); ++s, ++record) {
                const int error_byte = d64.size() > 683u * 256u ? d64[683u * 256u + record] : 1;
                EXPECT_EQ(row["codes"][s], error_byte) << "track " << t << " sector " << s;
                all_good = all_good && error_byte == 1;
            }
        }
        for (const auto& [t, s, code] : c.expect)
            EXPECT_EQ(j["tracks"][t - 1]["codes"][s], code) << "track " << t << " sector " << s;
        EXPECT_EQ(r.status, all_good ? 0 : 1);
        // A sector that is not good is always a reason for a G64; the other
        // reasons have their own test.
        if (!all_good) {
            EXPECT_EQ(j["summary"]["image_type"], "G64");
        }
        // Only the map it is asked for may be written, and it was not asked for.
        EXPECT_FALSE(std::filesystem::exists(dir.path / "disk.svg"));
    }
}

// ---------------------------------------------------------------------------
// The facts of one track row.

struct RowCase {
    const char* name;
    Bytes revolution; // of track 3
    std::size_t start;
    json expect;      // fields of track 3's row
};

TEST(Dumpinfo, TrackRowFacts)
{
    const Bytes regular = damaged_track(3, {});
    std::vector<Bytes> tight;
    for (int sector = 0; sector < 21; ++sector)
        tight.push_back(fixture::sector_image(fixture::disk_data_block(3, sector), 3, sector, ID));
    // No gap between the sectors: a disk written by a fast drive.
    const Bytes short_track = fixture::track_from_sectors(tight, 7600, 0);
    const Bytes long_track = damaged_track(3, {}, -1, 8000);
    // Sector 5's header claims track 4, and sector 20's place holds a
    // header of sector 21, which track 3 does not have.
    std::vector<Bytes> images;
    for (int sector = 0; sector < 21; ++sector) {
        const int named_track = sector == 5 ? 4 : 3;
        const int named_sector = sector == 20 ? 21 : sector;
        images.push_back(fixture::sector_image(fixture::disk_data_block(3, sector), named_track, named_sector, ID));
    }
    const Bytes foreign = fixture::track_from_sectors(images, 7692);

    const std::vector<RowCase> cases = {
        {"regular, read from a sync", regular, 5,
         {{"revolution", 7692}, {"capacity_percent", 100.0}, {"syncs", 42}, {"formatted", true},
          {"sectors", {{"expected", 21}, {"found", 21}, {"good", 21}}}}},
        // The longest stretch runs from the last data block across the wrap
        // to sector 0's header: it is only seen around the revolution.
        {"regular, read from inside a header", regular, 9,
         {{"syncs", 42}, {"longest_stretch", 7692 + 5 - (20 * 365 + 29)}}},
        {"short", short_track, 100, {{"revolution", 7600}, {"capacity_percent", 98.8}}},
        {"long", long_track, 5, {{"revolution", 8000}, {"capacity_percent", 104.0}}},
        {"unformatted", noise_revolution(), 0,
         {{"revolution", nullptr}, {"formatted", false}, {"syncs", 0},
          {"sectors", {{"expected", 21}, {"found", 0}, {"good", 0}}}}},
        {"foreign headers", foreign, 5,
         {{"foreign_headers", {{"count", 2}, {"listed", {{{"track", 4}, {"sector", 5}}, {{"track", 3}, {"sector", 21}}}}}},
          {"sectors", {{"expected", 21}, {"found", 19}, {"good", 19}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fixture::DumpBlock> blocks;
        for (int t = 1; t <= 35; ++t) {
            if (t == 3)
                blocks.push_back({6, 3, fixture::block_bytes(fixture::block_from_revolution(c.revolution, c.start))});
            else
                blocks.push_back(track_block(t, damaged_track(t, {})));
        }
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::build_dump(blocks));
        const json row = report_of(dir, "disk.raw")["tracks"][2];
        for (const auto& [key, value] : c.expect.items())
            EXPECT_EQ(row[key], value) << key;
    }
}

// The bytes read past the revolution are the same surface once more: where
// they differ from the revolution's start, the read did not repeat.
TEST(Dumpinfo, ReadPastTheRevolution)
{
    const Bytes revolution = damaged_track(1, {});
    // Read from the position after sector 0's header sync: the cycle starts
    // at the block's first byte and ends one revolution on.
    const std::size_t start = SECTOR_SYNC_LENGTH;
    const std::size_t cycle_end = revolution.size();
    struct Case {
        std::vector<std::size_t> changed; // block offsets past the cycle end
        int differ;
    };
    // Offsets inside the gap behind sector 0's data block and inside its data.
    const std::vector<Case> cases = {
        {{}, 0},
        {{cycle_end + 352}, 1},
        {{cycle_end + 352, cycle_end + 353, cycle_end + 200}, 3},
        {{TRACK_BLOCK_SIZE - 1}, 1},
    };
    for (const auto& c : cases) {
        TrackBlock block = fixture::block_from_revolution(revolution, start);
        for (const std::size_t at : c.changed)
            block[at] ^= 0x0A;
        std::vector<fixture::DumpBlock> blocks = {{2, 3, fixture::block_bytes(block)}};
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::build_dump(blocks));
        const json row = report_of(dir, "disk.raw")["tracks"][0];
        EXPECT_EQ(row["revolution"], 7692);
        EXPECT_EQ(row["past_cycle"]["compared"], TRACK_BLOCK_SIZE - cycle_end);
        EXPECT_EQ(row["past_cycle"]["differ"], c.differ);
    }
}

// ---------------------------------------------------------------------------
// Syncs counted around the revolution, whatever byte it is cut at.

TEST(Dumpinfo, SyncCensusAroundTheWrap)
{
    const Bytes regular = damaged_track(18, {});
    const int n = static_cast<int>(regular.size());
    const int last_data = 18 * 365 + 29; // position after sector 18's data sync
    struct Case {
        const char* name;
        std::size_t rotation;
    };
    const std::vector<Case> cases = {
        {"at a sync's first byte", 0},
        {"inside a sync run", 2},
        {"on a sync's last byte", 4},
        {"after a sync", 5},
        {"inside the data block", 100},
        {"inside the last gap", static_cast<std::size_t>(n - 3)},
    };
    const auto track = std::make_unique<PreparedTrack>();
    const auto census_of = std::make_unique<Census>();
    Census& census = *census_of;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes rotated(regular.begin() + static_cast<long>(c.rotation), regular.end());
        rotated.insert(rotated.end(), regular.begin(), regular.begin() + static_cast<long>(c.rotation));
        prepare_revolution(rotated, *track);
        census_revolution(*track, census);
        EXPECT_EQ(census.syncs, 2 * 19);
        EXPECT_EQ(census.longest_stretch, n + SECTOR_SYNC_LENGTH - last_data);
        EXPECT_EQ(census.headers, 19);
    }
}

// ---------------------------------------------------------------------------
// The disk ID.

TEST(Dumpinfo, DiskIdWhereTrack18HasNone)
{
    struct Case {
        const char* name;
        std::vector<SectorDamage> damages;
        json expect;
        int track18_sector0;
    };
    const std::vector<Case> cases = {
        {"on track 18", {{5, 2, Damage::wrong_id}},
         {{"hex", "41 42"}, {"source", "track 18"}, {"headers_with_other_id", 1}, {"tracks_with_other_id", {5}}},
         1},
        // Without sector 0 on track 18 the sectors are decoded against the
        // ID most headers carry, not against nothing.
        {"from the headers", {{18, 0, Damage::header_marker}, {9, 1, Damage::wrong_id}, {9, 2, Damage::wrong_id}},
         {{"hex", "41 42"}, {"source", "majority of headers"}, {"headers_with_other_id", 2}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", disk(c.damages));
        const auto r = dumpinfo(dir, {"--json", "disk.raw"});
        const json j = json::parse(r.out);
        for (const auto& [key, value] : c.expect.items())
            EXPECT_EQ(j["disk_id"][key], value) << key;
        EXPECT_EQ(j["tracks"][17]["codes"][0], c.track18_sector0);
        EXPECT_EQ(j["tracks"][8]["codes"][0], 1);
        EXPECT_EQ(r.status, 1);
        const auto text = dumpinfo(dir, {"disk.raw"}).out;
        if (j["disk_id"]["source"] == "majority of headers") {
            EXPECT_NE(text.find("Disk ID: 41 42, the ID most sound headers carry; block 17, which maked64 reads for "
                                "track 18, holds no header block of track 18 sector 0\n"),
                      std::string::npos)
                << text;
        }
    }
}

// ---------------------------------------------------------------------------
// What maked64 will do with the dump, foreseen and then seen.

// The dump with its whole track table (pairs 0 to 119) set to `value`.
Bytes with_track_table(Bytes dump, std::uint8_t value)
{
    std::fill(dump.begin() + TRACK_TABLE_OFFSET, dump.begin() + DUMP_HEADER_SIZE, value);
    return dump;
}

TEST(Dumpinfo, ForeseesWhatMaked64Does)
{
    const std::string no_directory = "Cannot find directory sector.";
    const std::string no_track = "Cannot read track from G64 image.";
    struct Case {
        const char* name;
        Bytes dump;
        std::string stop; // empty: maked64 converts
        std::string why;  // the text line's words after the message
        int status;
    };
    const std::vector<Case> cases = {
        {"clean disk", disk({}), "", "", 0},
        // Whole tracks, but header byte 50 is not 36: the track-18 rule
        // takes block 34, track 35, while the walk takes block 17.
        {"track table of 0xFF", with_track_table(disk({}), 0xFF), no_directory,
         " (block 34, which maked64 reads for track 18, holds no header block of track 18 sector 0)", 1},
        {"track 18 without sector 0", disk({{18, 0, Damage::missing}}), no_directory,
         " (block 17, which maked64 reads for track 18, holds no header block of track 18 sector 0)", 1},
        {"dump ending after track 30", disk({}, 30), no_track, " (track 31 is not in the dump)", 1},
        // Every half track, so track 18 would be block 34; the dump ends
        // with block 32, track 17.
        {"every half track, ending before track 18", fixture::disk_dump(ID, 17, true), no_track,
         " (block 34, which maked64 reads for track 18, is not in the dump whole)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", c.dump);
        const auto r = dumpinfo(dir, {"--json", "disk.raw"});
        const json j = json::parse(r.out);
        const json& foreseen = j["summary"]["maked64"];
        const auto text = dumpinfo(dir, {"disk.raw"}).out;
        const auto seen = fixture::run(MAKED64_PATH, {"disk.raw", "disk.d64"}, dir.path);

        EXPECT_EQ(seen.err, c.stop.empty() ? "" : c.stop + "\n");
        EXPECT_EQ(foreseen["converts"], seen.err.empty());
        EXPECT_EQ(foreseen["message"], c.stop.empty() ? json(nullptr) : json(c.stop));
        EXPECT_EQ(r.status, c.status);
        const std::string line =
            c.stop.empty() ? "maked64: converts\n" : "maked64: stops with \"" + c.stop + "\"" + c.why + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
        if (!c.stop.empty()) {
            EXPECT_EQ(j["summary"]["image_type"], "G64");
            EXPECT_NE(text.find("  - maked64 stops with \"" + c.stop + "\"\n"), std::string::npos);
        }
    }
}

// When the block maked64 reads for track 18 gives no ID, the report says
// which blocks the ID, the name and the codes come from instead.
TEST(Dumpinfo, NamesTheBlocksTheFactsComeFrom)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", with_track_table(disk({}), 0xFF));
    const json j = report_of(dir, "disk.raw");
    json walked = json::array();
    for (int block = 0; block < 35; ++block)
        walked.push_back(block);
    EXPECT_EQ(j["disk_id"]["source"], "majority of headers");
    EXPECT_EQ(j["disk_id"]["track18_block"], 34);
    EXPECT_EQ(j["disk_id"]["from_blocks"], walked);
    EXPECT_EQ(j["disk_name_block"], 17);
    EXPECT_EQ(j["summary"]["good_sectors"], 683);
    const auto text = dumpinfo(dir, {"disk.raw"}).out;
    for (const char* line :
         {"Disk ID: 41 42, the ID most sound headers carry; block 34, which maked64 reads for track 18, holds no "
          "header block of track 18 sector 0\n",
          "The ID comes from the headers of the blocks the walk took for tracks 1 to 35; the disk name and the codes "
          "come from the block the walk took for each track (block 17 for track 18).\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Where track 18's block gives the ID, that is the one block named.
    fixture::write_file(dir.path / "disk.raw", disk({}));
    const json clean = report_of(dir, "disk.raw");
    EXPECT_EQ(clean["disk_id"]["from_blocks"], json::array({17}));
    EXPECT_NE(dumpinfo(dir, {"disk.raw"}).out.find("Disk ID: 41 42, from track 18 (block 17)\n"), std::string::npos);
}

// Blocks past the 120 the track table describes are never read; a regular
// file's size tells how many there are, a pipe's cannot.
TEST(Dumpinfo, CountsBlocksPastTheTrackTable)
{
    const Bytes disk35 = disk({});
    const std::size_t table_end = DUMP_HEADER_SIZE + 120 * TRACK_BLOCK_SIZE;
    struct Case {
        const char* name;
        std::size_t size; // the dump cut or padded with 0x55 to this size
        json counted;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"35 blocks", disk35.size(), {{"count", 0}, {"bytes", 0}}, "none"},
        {"120 blocks", table_end, {{"count", 0}, {"bytes", 0}}, "none"},
        {"a block and a half more", table_end + TRACK_BLOCK_SIZE + 100,
         {{"count", 1}, {"bytes", TRACK_BLOCK_SIZE + 100}}, "1 (8292 bytes), not read"},
        {"three blocks more", table_end + 3 * TRACK_BLOCK_SIZE, {{"count", 3}, {"bytes", 3 * TRACK_BLOCK_SIZE}},
         "3 (24576 bytes), not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes dump = disk35;
        dump.resize(c.size, GAP_BYTE);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", dump);
        EXPECT_EQ(report_of(dir, "disk.raw")["summary"]["blocks_past_table"], c.counted);
        const std::string line = std::string("Blocks past the 120 the track table can describe: ") + c.line + "\n";
        EXPECT_NE(dumpinfo(dir, {"disk.raw"}).out.find(line), std::string::npos) << line;
    }

    // The same dump through a FIFO, as `dumpinfo <(zcat disk.raw.gz)` reads it.
    fixture::TempDir dir;
    const auto fifo = dir.path / "disk.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto through_fifo = [&](const std::vector<std::string>& args) {
        std::thread writer([&] { fixture::write_file(fifo, disk35); });
        const auto r = dumpinfo(dir, args);
        writer.join();
        return r.out;
    };
    const json j = json::parse(through_fifo({"--json", "disk.fifo"}));
    EXPECT_TRUE(j["summary"]["blocks_past_table"].is_null());
    EXPECT_EQ(j["summary"]["good_sectors"], 683);
    EXPECT_NE(through_fifo({"disk.fifo"}).find("Blocks past the 120 the track table can describe: not counted: not a "
                                                "regular file\n"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// The image type that keeps everything: a D64 only where it loses nothing.

// Track `t` of the fixture disk with a revolution of `tenths` tenths of a
// per cent of its zone's capacity.
Bytes track_at_density(int t, int tenths)
{
    const std::size_t capacity = fixture::zone_length(fixture::zone_of_track(t));
    return damaged_track(t, {}, -1, (capacity * static_cast<std::size_t>(tenths) + 500) / 1000);
}

// Like disk(), but every block read from the sync in front of sector 0, so
// that a revolution longer than its zone's capacity still repeats inside
// the block.
Bytes disk_read_from_sector0(const std::vector<SectorDamage>& damages, const std::map<int, Bytes>& revolution)
{
    std::vector<fixture::DumpBlock> blocks;
    for (int t = 1; t <= 35; ++t) {
        const auto it = revolution.find(t);
        const Bytes bytes = it != revolution.end() ? it->second : damaged_track(t, damages);
        blocks.push_back({static_cast<std::uint8_t>(2 * t), static_cast<std::uint8_t>(fixture::zone_of_track(t)),
                          fixture::block_bytes(fixture::block_from_revolution(bytes, 0))});
    }
    return fixture::build_dump(blocks);
}

// The fixture disk with each zone's tracks written at their own density,
// in tenths of a per cent, zone 0 first.
Bytes disk_at_densities(const std::array<int, 4>& by_zone)
{
    std::map<int, Bytes> tracks;
    for (int t = 1; t <= 35; ++t)
        tracks[t] = track_at_density(t, by_zone[static_cast<std::size_t>(fixture::zone_of_track(t))]);
    return disk_read_from_sector0({}, tracks);
}

// Bytes of the long gap that ends a fixture revolution of track 1 to 17,
// before sector 0's sync: 7692 less 21 sector images and the gaps between.
constexpr std::size_t LAST_GAP = 31;

// Track 3 with one more sync, inside the long gap before sector 0.
Bytes extra_sync()
{
    Bytes revolution = damaged_track(3, {});
    std::fill_n(revolution.end() - LAST_GAP / 2, SECTOR_SYNC_LENGTH, 0xFF);
    return revolution;
}

// Track 5 with a header block of track 6, sync and all, inside the long gap
// before sector 0.
Bytes stray_header()
{
    Bytes revolution = damaged_track(5, {});
    const Bytes stray = fixture::sector_image(fixture::disk_data_block(6, 0), 6, 0, ID);
    std::copy_n(stray.begin(), SECTOR_SYNC_LENGTH + HEADER_GCR_SIZE, revolution.end() - (LAST_GAP - 4));
    return revolution;
}

TEST(Dumpinfo, ImageTypeThatKeepsEverything)
{
    struct Case {
        const char* name;
        Bytes dump;
        const char* image_type;
        json reasons;
        json ratio;
    };
    std::vector<fixture::DumpBlock> differing;
    for (int t = 1; t <= 35; ++t)
        differing.push_back(track_block(t, damaged_track(t, {})));
    differing[6].bytes.back() ^= 0x0A; // track 7, past its revolution
    const json standard = {{"min", 100.0}, {"max", 100.0}};
    const std::vector<Case> cases = {
        {"clean disk", disk({}), "D64", json::array(), standard},
        // A copy-protection test disk written by other tools: each zone at
        // its own density.
        {"zones at 100.0, 99.1, 97.6 and 101.7 %", disk_at_densities({1000, 991, 976, 1017}), "G64",
         {"revolution lengths against zone capacity spread over 4.1 points (97.6% to 101.7%); one drive at one "
          "speed stays within 0.5"},
         {{"min", 97.6}, {"max", 101.7}}},
        // One drive, one pass: every track a little slow, or a little apart.
        {"every track at 100.5 %", disk_at_densities({1005, 1005, 1005, 1005}), "D64", json::array(),
         {{"min", 100.5}, {"max", 100.5}}},
        {"spread of 0.5 points", disk_at_densities({1000, 1002, 1005, 1003}), "D64", json::array(),
         {{"min", 100.0}, {"max", 100.5}}},
        {"spread of 0.6 points", disk_at_densities({1000, 1002, 1006, 1003}), "G64",
         {"revolution lengths against zone capacity spread over 0.6 points (100.0% to 100.6%); one drive at one "
          "speed stays within 0.5"},
         {{"min", 100.0}, {"max", 100.6}}},
        {"a sync too many", disk({}, 35, {{3, extra_sync()}}), "G64", {"not two syncs per sector: track 3"}, standard},
        {"a header of another track", disk({}, 35, {{5, stray_header()}}), "G64",
         {"not two syncs per sector: track 5", "foreign headers: track 5"}, standard},
        {"a read that differs past the revolution", fixture::build_dump(differing), "G64",
         {"the read past the revolution differs: track 7"}, standard},
        {"no revolution on any track", disk({}, 35, [] {
             std::map<int, Bytes> none;
             for (int t = 1; t <= 35; ++t)
                 none[t] = noise_revolution();
             return none;
         }()),
         "G64",
         {"not every sector of tracks 1 to 35 is good (0 of 683)",
          "maked64 stops with \"Cannot find directory sector.\""},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", c.dump);
        const auto r = dumpinfo(dir, {"--json", "disk.raw"});
        const json summary = json::parse(r.out)["summary"];
        EXPECT_EQ(summary["image_type"], c.image_type);
        EXPECT_EQ(summary["image_type_reasons"], c.reasons);
        EXPECT_EQ(summary["revolution_ratio"], c.ratio);
        std::string verdict = std::string("Image type that keeps everything: ") + c.image_type + "\n";
        for (const auto& reason : c.reasons)
            verdict += "  - " + reason.get<std::string>() + "\n";
        const auto text = dumpinfo(dir, {"disk.raw"}).out;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), verdict.size())), verdict);
        // The sectors themselves are all there where only the timing is lost.
        EXPECT_EQ(r.status, summary["good_sectors"] == 683 ? 0 : 1);
    }
}

// ---------------------------------------------------------------------------
// Blocks beside the full tracks, and tracks beyond 35.

TEST(Dumpinfo, HalfTrackBlocks)
{
    const Bytes track1 = damaged_track(1, {});
    struct Case {
        const char* name;
        Bytes half; // the block between track 1 and track 2
        json expect;
    };
    const std::vector<Case> cases = {
        {"noise", Bytes(TRACK_BLOCK_SIZE, 0x24),
         {{"block", 1}, {"half_track", 3}, {"revolution", nullptr}, {"syncs", 0}, {"headers_of_track", nullptr}}},
        // The head between two tracks picks up the neighbour's data.
        {"track 1 again", fixture::block_bytes(fixture::block_from_revolution(track1, 3000)),
         {{"block", 1}, {"half_track", 3}, {"revolution", 7692}, {"syncs", 42}, {"syncs_counted_in", "revolution"},
          {"headers_of_track", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fixture::DumpBlock> blocks;
        for (int t = 1; t <= 35; ++t) {
            blocks.push_back(track_block(t, damaged_track(t, {})));
            if (t == 1)
                blocks.push_back({3, 3, c.half});
        }
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::build_dump(blocks));
        const json j = report_of(dir, "disk.raw");
        ASSERT_EQ(j["other_blocks"].size(), 1u);
        for (const auto& [key, value] : c.expect.items())
            EXPECT_EQ(j["other_blocks"][0][key], value) << key;
        EXPECT_EQ(j["tracks"][1]["block"], 2);
        EXPECT_EQ(j["summary"]["good_sectors"], 683);
    }
}

TEST(Dumpinfo, DiskExtent)
{
    struct Case {
        const char* name;
        int tracks;
        int status;
        const char* image_type;
        json missing;
        json unformatted;
    };
    const std::vector<Case> cases = {
        {"35 tracks", 35, 0, "D64", json::array({36, 37, 38, 39, 40, 41, 42}), json::array()},
        {"cut short", 30, 1, "G64", json::array({31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42}), json::array()},
        {"40 tracks", 40, 0, "G64", json::array({41, 42}), json::array()},
        {"42 tracks", 42, 0, "G64", json::array(), json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", fixture::disk_dump(ID, c.tracks));
        const auto r = dumpinfo(dir, {"--json", "disk.raw"});
        const json j = json::parse(r.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(j["summary"]["image_type"], c.image_type);
        EXPECT_EQ(j["summary"]["missing_tracks"], c.missing);
        EXPECT_EQ(j["summary"]["unformatted_tracks"], c.unformatted);
        if (c.tracks >= 40) {
            EXPECT_EQ(j["tracks"][39]["codes"], json(std::vector<int>(17, 1)));
        }
        if (c.tracks == 42) {
            // Beyond 40 the sectors are not decoded; the revolution is.
            EXPECT_TRUE(j["tracks"][41]["sectors"].is_null());
            EXPECT_EQ(j["tracks"][41]["revolution"], 6250);
            EXPECT_EQ(j["tracks"][41]["formatted"], true);
        }
    }
}

// ---------------------------------------------------------------------------
// The table says what the JSON says.

TEST(Dumpinfo, TableCarriesTheJsonFacts)
{
    fixture::TempDir dir;
    const std::vector<SectorDamage> damages = {
        {4, 2, Damage::data_checksum}, {4, 3, Damage::data_checksum}, {22, 7, Damage::header_checksum}};
    fixture::write_file(dir.path / "disk.raw", disk(damages, 35, {{7, damaged_track(7, {}, 10)}}));
    const json j = report_of(dir, "disk.raw");
    const auto text = dumpinfo(dir, {"disk.raw"}).out;
    for (int t = 1; t <= 35; ++t) {
        const json& row = j["tracks"][t - 1];
        char expected[128];
        std::snprintf(expected, sizeof expected, "\n%5d %5d %4d  %d/%d   %4d", t, row["block"].get<int>(),
                      row["half_track"].get<int>(), row["zone"].get<int>(), row["standard_zone"].get<int>(),
                      row["revolution"].get<int>());
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
        std::snprintf(expected, sizeof expected, " %5d %7d  %3d %5d %4d ", row["syncs"].get<int>(),
                      row["longest_stretch"].get<int>(), row["sectors"]["expected"].get<int>(),
                      row["sectors"]["found"].get<int>(), row["sectors"]["good"].get<int>());
        EXPECT_NE(text.find(expected), std::string::npos) << "track " << t << ": " << expected;
    }
    for (const char* line : {"        sectors 2-3: 5 data checksum\n", "        sector 7: 9 header checksum\n",
                             "        sectors 0-20: 3 no sync\n", "Good sectors: 659 of 683\n",
                             "Image type that keeps everything: G64\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The sector decoder's own message stays out of the report.
    EXPECT_EQ(text.find("no sync for"), std::string::npos);
}

// The summary's words agree with their counts.
TEST(Dumpinfo, SummaryWordsAgreeWithTheirCounts)
{
    struct Case {
        std::vector<int> long_tracks;
        std::vector<SectorDamage> other_ids;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {{3},
         {{3, 1, Damage::wrong_id}},
         {"Revolutions longer than 7928 bytes: track 3\n", "1 header carries another ID, on track 3.\n"}},
        {{3, 9},
         {{3, 1, Damage::wrong_id}, {9, 2, Damage::wrong_id}},
         {"Revolutions longer than 7928 bytes: tracks 3, 9\n", "2 headers carry another ID, on tracks 3, 9.\n"}},
        {{4, 5},
         {{4, 1, Damage::wrong_id}, {4, 2, Damage::wrong_id}},
         {"Revolutions longer than 7928 bytes: tracks 4-5\n", "2 headers carry another ID, on track 4.\n"}},
    };
    for (const auto& c : cases) {
        std::map<int, Bytes> long_revolutions;
        for (const int t : c.long_tracks)
            long_revolutions[t] = damaged_track(t, c.other_ids, -1, 8000);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", disk_read_from_sector0(c.other_ids, long_revolutions));
        const auto text = dumpinfo(dir, {"disk.raw"}).out;
        for (const auto& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// ---------------------------------------------------------------------------
// Failures: nothing is written, and the status says the dump was not used.

TEST(Dumpinfo, RefusesWhatItCannotUse)
{
    const Bytes good = fixture::disk_dump(ID, 35);
    Bytes short_header(good.begin(), good.begin() + 255);
    Bytes bad_magic = good;
    bad_magic[0] = 'o';
    const char* usage = "Usage: dumpinfo [--json] [--svg FILE] dump\n";
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const std::vector<Case> cases = {
        {{}, usage},
        {{"disk.raw", "disk.raw"}, usage},
        {{"--svg"}, usage},
        {{"disk.raw", "--svg"}, usage},
        {{"--html", "disk.raw"}, usage},
        {{"--json"}, usage},
        {{"absent.raw"}, "Cannot open orka image absent.raw.\n"},
        {{"--json", "short.raw"}, "Cannot read header from orka image.\n"},
        {{"bad.raw"}, "input file bad.raw isn't an orka data file!\n"},
        {{"--svg", "disk.raw", "disk.raw"}, "Cannot write SVG image disk.raw: it is the dump itself.\n"},
        {{"--svg", "link.raw", "disk.raw"}, "Cannot write SVG image link.raw: it is the dump itself.\n"},
        {{"--svg", "no/such/dir/map.svg", "disk.raw"}, "Cannot open SVG image no/such/dir/map.svg.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        fixture::TempDir dir;
        fixture::write_file(dir.path / "disk.raw", good);
        fixture::write_file(dir.path / "short.raw", short_header);
        fixture::write_file(dir.path / "bad.raw", bad_magic);
        std::filesystem::create_hard_link(dir.path / "disk.raw", dir.path / "link.raw");
        const auto r = dumpinfo(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(fixture::read_file(dir.path / "disk.raw"), good);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 4);
    }
}

// ---------------------------------------------------------------------------
// The disk map, drawn by a real renderer.

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The legend's colours.
constexpr Rgb OK_COLOUR = {0x2c, 0xa0, 0x2c};
constexpr Rgb CODE_COLOUR[] = {{0, 0, 0},          {0x2c, 0xa0, 0x2c}, {0xd6, 0x27, 0x28}, {0x94, 0x67, 0xbd},
                               {0xff, 0x7f, 0x0e}, {0xff, 0xd7, 0x00}, {0, 0, 0},          {0, 0, 0},
                               {0, 0, 0},          {0x1f, 0x77, 0xb4}, {0, 0, 0},          {0xe3, 0x77, 0xc2}};
constexpr Rgb UNFORMATTED_COLOUR = {0xbd, 0xbd, 0xbd};
constexpr Rgb NOT_IN_DUMP_COLOUR = {0x55, 0x55, 0x55};
constexpr Rgb NOT_DECODED_COLOUR = {0x9e, 0xca, 0xe1};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(double x, double y) const
    {
        const auto i = 3 * (static_cast<std::size_t>(std::lround(y)) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(std::lround(x)));
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::optional<Picture> read_png(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
        return std::nullopt;
    return p;
}

// The middle of a sector's wedge: ring t of `rings` from the outside,
// sectors clockwise from twelve o'clock.
std::pair<double, double> sector_middle(int track, int sector, int rings)
{
    const double width = (dumpreport::MAP_OUTER_RADIUS - dumpreport::MAP_HUB_RADIUS) / rings;
    const double radius = dumpreport::MAP_OUTER_RADIUS - width * (track - 0.5);
    const double angle = 2 * std::numbers::pi * (sector + 0.5) / fixture::sector_count(track);
    return {dumpreport::MAP_CENTER_X + radius * std::sin(angle), dumpreport::MAP_CENTER_Y - radius * std::cos(angle)};
}

TEST(Dumpinfo, DiskMapShowsEachSectorInItsColour)
{
    struct Spot {
        int track, sector;
        Rgb colour;
    };
    struct Case {
        const char* name;
        int tracks;
        std::vector<SectorDamage> damages;
        std::map<int, Bytes> revolutions;
        int rings;
        std::vector<Spot> spots;
    };
    const std::vector<Case> cases = {
        {"damaged disk",
         34,
         {{1, 0, Damage::data_checksum}, {1, 20, Damage::wrong_id}, {9, 10, Damage::header_checksum},
          {18, 5, Damage::missing}, {24, 3, Damage::data_marker}},
         {{30, noise_revolution()}, {7, damaged_track(7, {}, 10)}},
         35,
         {{1, 0, CODE_COLOUR[5]}, {1, 1, OK_COLOUR}, {1, 20, CODE_COLOUR[11]}, {9, 10, CODE_COLOUR[9]},
          {18, 5, CODE_COLOUR[2]}, {18, 4, OK_COLOUR}, {24, 3, CODE_COLOUR[4]}, {7, 0, CODE_COLOUR[3]}, {7, 15, CODE_COLOUR[3]},
          {30, 0, UNFORMATTED_COLOUR}, {30, 9, UNFORMATTED_COLOUR}, {35, 8, NOT_IN_DUMP_COLOUR},
          {34, 16, OK_COLOUR}}},
        {"tracks beyond 35",
         41,
         {{38, 16, Damage::data_checksum}},
         {},
         42,
         {{1, 0, OK_COLOUR}, {38, 16, CODE_COLOUR[5]}, {40, 0, OK_COLOUR}, {41, 5, NOT_DECODED_COLOUR},
          {42, 5, NOT_IN_DUMP_COLOUR}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        // A name the picture's title must escape.
        const std::string dump = "R&D <1>.raw";
        fixture::write_file(dir.path / dump, disk(c.damages, c.tracks, c.revolutions));
        const auto r = dumpinfo(dir, {"--svg", "map.svg", dump});
        EXPECT_EQ(r.err, "");
        const auto render = fixture::run(RSVG_CONVERT_PATH, {"map.svg", "-o", "map.png"}, dir.path);
        ASSERT_EQ(render.status, 0) << render.err;
        const auto picture = read_png(dir.path / "map.png");
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, dumpreport::MAP_WIDTH);
        for (const auto& spot : c.spots) {
            const auto [x, y] = sector_middle(spot.track, spot.sector, c.rings);
            EXPECT_EQ(picture->at(x, y), spot.colour) << "track " << spot.track << " sector " << spot.sector;
        }
    }
}

// ---------------------------------------------------------------------------
// Any name a file system allows: the text shows controls and malformed
// UTF-8 as \xHH of their bytes, and the map stays well-formed XML.

TEST(Dumpinfo, AnyDumpNameIsShownSafely)
{
    const std::string fffd = "\xef\xbf\xbd";
    const std::string valid = "disk \xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x92\xbe.raw";
    struct Case {
        const char* what;
        std::string name;
        std::string shown;  // in the text report
        std::string titled; // in the map's title
    };
    const std::vector<Case> cases = {
        {"valid UTF-8", valid, valid, valid},
        {"bytes FF FE", "bad\xff\xfe.raw", "bad\\xff\\xfe.raw", "bad" + fffd + fffd + ".raw"},
        {"U+FFFE and U+FFFF", "\xef\xbf\xbe\xef\xbf\xbf.raw", "\xef\xbf\xbe\xef\xbf\xbf.raw", fffd + fffd + ".raw"},
        {"a surrogate half", "s\xed\xa0\x80.raw", "s\\xed\\xa0\\x80.raw", "s" + fffd + fffd + fffd + ".raw"},
        {"an overlong '/'", "o\xc0\xaf.raw", "o\\xc0\\xaf.raw", "o" + fffd + fffd + ".raw"},
        {"past U+10FFFF", "p\xf4\x90\x80\x80.raw", "p\\xf4\\x90\\x80\\x80.raw",
         "p" + fffd + fffd + fffd + fffd + ".raw"},
        {"cut inside a character", "cut\xe6\x97", "cut\\xe6\\x97", "cut" + fffd + fffd},
        {"a terminal escape", "\x1b[31mred\x07.raw", "\\x1b[31mred\\x07.raw", "?[31mred?.raw"},
        {"tab and newline", "a\tb\nc.raw", "a\\x09b\\x0ac.raw", "a?b?c.raw"},
        {"DEL and a C1 control", "d\x7f\xc2\x9b.raw", "d\\x7f\\xc2\\x9b.raw", "d\x7f\xc2\x9b.raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::TempDir dir;
        fixture::write_file(dir.path / c.name, fixture::disk_dump(ID, 35));
        const auto r = dumpinfo(dir, {"--svg", "map.svg", c.name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Dump: " + c.shown + "\n"), std::string::npos) << r.out.substr(0, 80);
        const Bytes map = fixture::read_file(dir.path / "map.svg");
        EXPECT_NE(std::string(map.begin(), map.end()).find(">" + c.titled + " - ID 41 42"), std::string::npos);
        const auto parsed = fixture::run(XMLLINT_PATH, {"--noout", "map.svg"}, dir.path);
        EXPECT_EQ(parsed.status, 0) << parsed.err;
        const auto render = fixture::run(RSVG_CONVERT_PATH, {"map.svg", "-o", "map.png"}, dir.path);
        EXPECT_EQ(render.status, 0) << render.err;
    }
}

} // namespace
