/*
 * Checks the rules for combining several reads of one disk: which read supplies a sector, which
 * supplies a G64 slot, and whether the reads show one disk at all. The first tests feed hand-made
 * tables straight to merge_sector, choose_slot_read and one_disk. The later ones turn the
 * fixture's damaged reads into dumps, decode them and put the results through the same functions.
 * Reads are named by their zero-based place in the list, so their order must survive each step: it
 * settles ties and gives the expected indices their meaning.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "gcr/d64_format.hpp"
#include "gcr/g64_format.hpp"
#include "gcr/merge.hpp"
#include "dump/disk_sectors.hpp"

namespace {

using fixture::Bytes;
using Data = std::array<std::uint8_t, SECTOR_DATA_SIZE>;
using C = SectorErrorCode;

// ---- merge_sector ------------------------------------------------------------

// Three different data of a sector, named by letter.
Data data_of(char which)
{
    // The letter's character code selects the block, so different letters ask for different
    // blocks. The copy starts at DATA_FIRST because a SectorBuffer holds other bytes in front of
    // the sector's data.
    const SectorBuffer b = fixture::data_block(static_cast<std::uint32_t>(which));
    Data d{};
    std::copy_n(b.begin() + DATA_FIRST, SECTOR_DATA_SIZE, d.begin());
    return d;
}

// One row entry of the table. The code is a plain int so that rows stay short and can also hold 0,
// which has no place in the order of failures.
struct Read {
    int code;
    char data; // 'A', 'B' or 'C'
};

struct MergeCase {
    const char* what;
    std::vector<Read> reads;
    // Index into `reads` of the read whose data is taken, not a count or a disk position.
    std::size_t from;
    int code;
    // True when good reads disagree about the data, even if a majority settles the matter.
    bool unstable;
};

// Reads with code 1 go before all others. Among them the data held by most reads wins, and a tie
// goes to the data met first; `from` is then the first good read holding it. Without a good read
// the code alone decides.
TEST(MergeSector, Table)
{
    // In "two each", C is held by reads 0 and 2 and B by reads 1 and 3; the count is 2 to 2, and C
    // was met first, so `from` is 0. In "bad reads do not vote", B occurs three times, but twice
    // under code 5, so A wins by 2 to 1 and `from` is 1, the first good read with A.
    const MergeCase cases[] = {
        // Good reads.
        {"one good read", {{1, 'A'}}, 0, 1, false},
        {"all good, one data", {{1, 'A'}, {1, 'A'}, {1, 'A'}}, 0, 1, false},
        {"a bad read before the good ones", {{5, 'A'}, {1, 'A'}, {1, 'A'}}, 1, 1, false},
        {"two against one: the majority", {{1, 'B'}, {1, 'A'}, {1, 'A'}}, 1, 1, true},
        {"one each: the first read's data", {{1, 'B'}, {1, 'A'}}, 0, 1, true},
        {"one each behind a bad read", {{5, 'A'}, {1, 'B'}, {1, 'C'}}, 1, 1, true},
        {"the majority first met later", {{1, 'A'}, {1, 'B'}, {1, 'C'}, {1, 'B'}}, 1, 1, true},
        {"two each: the first of the two", {{1, 'C'}, {1, 'B'}, {1, 'C'}, {1, 'B'}}, 0, 1, true},
        {"bad reads do not vote", {{5, 'B'}, {1, 'A'}, {5, 'B'}, {1, 'B'}, {1, 'A'}}, 1, 1, true},
        {"a good read among bad ones", {{2, 'A'}, {3, 'A'}, {1, 'C'}, {5, 'A'}}, 2, 1, false},
        // No good read: the order 5, 11, 9, 4, 2, 3.
        {"every failure", {{3, 'A'}, {2, 'A'}, {4, 'A'}, {9, 'A'}, {11, 'A'}, {5, 'A'}}, 5, 5, false},
        {"ID mismatch before header checksum", {{9, 'A'}, {11, 'A'}}, 1, 11, false},
        {"header checksum before data not found", {{4, 'A'}, {9, 'A'}}, 1, 9, false},
        {"data not found before header not found", {{2, 'A'}, {4, 'A'}}, 1, 4, false},
        {"header not found before no sync", {{3, 'A'}, {2, 'A'}}, 1, 2, false},
        {"equal codes: the first", {{11, 'A'}, {5, 'B'}, {5, 'C'}}, 1, 5, false},
        {"bad reads' data differing is not unstable", {{4, 'A'}, {4, 'B'}}, 0, 4, false},
        {"one bad read", {{3, 'A'}}, 0, 3, false},
        {"a code outside the order comes last", {{0, 'A'}, {3, 'B'}}, 1, 3, false},
        {"only codes outside the order", {{0, 'A'}, {0, 'B'}}, 0, 0, false},
    };
    // The order must be A, B, C, since a read's letter minus 'A' is the index here. A row with a
    // further letter needs a further entry, or it would index past the end.
    const std::array<Data, 3> data = {data_of('A'), data_of('B'), data_of('C')};
    for (const auto& c : cases) {
        std::vector<SectorRead> reads;
        std::vector<C> codes;
        for (const Read& r : c.reads) {
            reads.push_back({static_cast<C>(r.code), data[static_cast<std::size_t>(r.data - 'A')]});
            codes.push_back(static_cast<C>(r.code));
        }
        const MergedSector m = merge_sector(reads);
        EXPECT_EQ(m.from, c.from) << c.what;
        EXPECT_EQ(m.code, static_cast<C>(c.code)) << c.what;
        EXPECT_EQ(m.unstable, c.unstable) << c.what;
        // The merged sector keeps one code for each read, in read order, the bad and outvoted ones
        // included.
        EXPECT_EQ(m.codes, codes) << c.what;
    }
}

// ---- choose_slot_read --------------------------------------------------------

struct SlotCase {
    const char* what;
    // Slots count half tracks from track 1, so even slots are whole tracks: slot 34 is track 34 /
    // 2 + 1 = 18, and slot 77 is track 39.5.
    std::size_t slot;
    std::vector<SlotCandidate> reads;
    // Index of the read to take, or nothing when no read has a revolution for the slot.
    std::optional<std::size_t> chosen;
};

TEST(ChooseSlotRead, Table)
{
    // Each candidate is a pair: whether the read has a revolution, and its number of good sectors.
    // The count matters just on whole tracks up to 40; elsewhere the first revolution wins, even
    // with 0 good sectors against 17. For track 18 the 19 of read 1 is ignored for want of a
    // revolution, and reads 2 and 3 tie at 12, so read 2 is chosen.
    const SlotCase cases[] = {
        {"track 1: most good sectors", 0, {{true, 20}, {true, 21}, {true, 21}}, 1},
        {"track 1: equals, the first", 0, {{true, 21}, {true, 21}}, 0},
        {"track 1: a read without a revolution is passed over", 0, {{false, 21}, {true, 3}}, 1},
        {"track 18", 34, {{true, 5}, {false, 19}, {true, 12}, {true, 12}}, 2},
        {"track 40 still counts sectors", 78, {{true, 0}, {true, 17}}, 1},
        {"track 1.5: the first with a revolution", 1, {{false, 0}, {true, 0}, {true, 21}}, 1},
        {"track 39.5", 77, {{true, 0}, {true, 17}}, 0},
        {"track 41: the first", 80, {{true, 0}, {true, 17}}, 0},
        {"track 42.5, the last slot", 83, {{false, 0}, {true, 0}}, 1},
        {"no read has a revolution", 0, {{false, 21}, {false, 21}}, std::nullopt},
        {"half track without any", 1, {{false, 0}}, std::nullopt},
        {"no reads", 0, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_slot_read(c.slot, c.reads), c.chosen) << c.what;
}

// ---- one_disk ------------------------------------------------------------------

DiskName name_of(const char* text)
{
    // Padding goes in first, so a short text leaves the rest of the name padded, as in "GAMES"
    // followed by padding. Text longer than the name is cut off.
    DiskName n{};
    n.fill(DISK_NAME_PADDING);
    for (std::size_t i = 0; text[i] != '\0' && i < n.size(); ++i)
        n[i] = static_cast<std::uint8_t>(text[i]);
    return n;
}

struct IdentityCase {
    const char* what;
    std::vector<ReadIdentity> reads;
    bool one;
};

TEST(OneDisk, Table)
{
    // `ba` holds the same two bytes as `ab`, to show that their order is part of the ID.
    const DiskId ab = {0x41, 0x42}, ba = {0x42, 0x41}, other = {0x39, 0x39};
    const DiskName games = name_of("GAMES"), work = name_of("WORK");
    // Each read needs an ID, and all IDs must be equal; a missing ID fails even a lone read. A
    // missing name is tolerated, but the names that are present must all agree. So GAMES, no name,
    // WORK is refused although no two neighbours contradict each other. An empty list counts as
    // one disk.
    const IdentityCase cases[] = {
        {"one ID, one name", {{ab, games}, {ab, games}, {ab, games}}, true},
        {"another ID", {{ab, games}, {other, games}}, false},
        {"the ID's bytes swapped", {{ab, games}, {ba, games}}, false},
        {"one ID, two names: two disks", {{ab, games}, {ab, work}}, false},
        {"a read without an ID", {{ab, games}, {std::nullopt, games}}, false},
        {"the first read without an ID", {{std::nullopt, games}, {ab, games}}, false},
        {"a lone read without an ID", {{std::nullopt, std::nullopt}}, false},
        {"a name that did not decode agrees", {{ab, std::nullopt}, {ab, games}, {ab, games}}, true},
        {"but does not join two names", {{ab, games}, {ab, std::nullopt}, {ab, work}}, false},
        {"no name decoded anywhere", {{ab, std::nullopt}, {ab, std::nullopt}}, true},
        {"a lone read", {{ab, games}}, true},
        {"no reads", {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one_disk(c.reads), c.one) << c.what;
}

TEST(DiskName, SixteenBytesAt0x90)
{
    // Each byte holds its own offset, so the values in the name reveal where it was cut from:
    // name[0] must be 0x90 and name[1] 0x91.
    Data directory{};
    for (std::size_t i = 0; i < directory.size(); ++i)
        directory[i] = static_cast<std::uint8_t>(i);
    const DiskName name = disk_name(directory);
    for (std::size_t i = 0; i < name.size(); ++i)
        EXPECT_EQ(name[i], 0x90 + i) << i;
}

// ---- the rules on the fixture's damaged reads ----------------------------------

std::vector<fixture::DecodedRead> decoded(const std::vector<fixture::DiskRead>& reads)
{
    // Each read passes through the bytes of a dump before it is decoded, and the results keep the
    // order of `reads`.
    std::vector<fixture::DecodedRead> out;
    for (const auto& r : reads)
        out.push_back(fixture::decode_read(fixture::read_dump(r)));
    return out;
}

// What the merge must give for one sector that departs from the ordinary. For 20/4 all three codes
// are 1, yet `from` is 1 and the sector is unstable: read 0's data is outvoted by the two others.
struct NotableCase {
    int track, sector;
    std::vector<int> codes; // read 0, 1, 2
    std::size_t from;
    int code;
    bool unstable;
};

TEST(MergeDamagedReads, EverySectorByTheRules)
{
    const auto damaged = fixture::damaged_reads();
    const auto reads = decoded(damaged);

    // The sectors that are good in no read, come from a read other than
    // the first, or are unstable; every other sector is good in all three
    // and comes from read 0.
    const NotableCase notable[] = {
        {1, 0, {5, 1, 1}, 1, 1, false},   {5, 3, {1, 2, 1}, 0, 1, false},
        {12, 7, {1, 1, 11}, 0, 1, false}, {18, 0, {1, 9, 1}, 0, 1, false},
        {20, 4, {1, 1, 1}, 1, 1, true},   {22, 9, {1, 1, 5}, 0, 1, true},
        {30, 2, {2, 5, 4}, 1, 5, false},
    };
    // Both vectors grow in track and sector order, the order of a D64 image, so they can be
    // compared with one by position.
    Bytes merged;
    std::vector<std::uint8_t> error_bytes;
    for (int t = 1; t <= STANDARD_TRACKS; ++t)
        for (int s = 0; s < sectors_of_track(t); ++s) {
            std::vector<SectorRead> sector;
            for (const auto& r : reads)
                sector.push_back(sector_read(r.track(t), s));
            const MergedSector m = merge_sector(sector);
            // MergedSector names a read, and the data is fetched from that read here. `from` is
            // valid for a bad sector too, so 256 bytes are added even then and later sectors keep
            // their offsets.
            merged.insert(merged.end(), sector[m.from].data.begin(), sector[m.from].data.end());
            error_bytes.push_back(static_cast<std::uint8_t>(m.code));

            const std::string where = std::to_string(t) + "/" + std::to_string(s);
            const NotableCase* expected = nullptr;
            for (const auto& n : notable)
                if (n.track == t && n.sector == s)
                    expected = &n;
            // Read 0 has no revolution for track 33, so all its sectors fail there alike. Testing
            // the track as a whole spares the table a row for each of its sectors.
            if (t == 33) {
                EXPECT_EQ(m.codes, (std::vector<C>{C::no_sync, C::sector_ok, C::sector_ok})) << where;
                EXPECT_EQ(m.from, 1u) << where;
            } else if (expected != nullptr) {
                std::vector<C> codes;
                for (const int c : expected->codes)
                    codes.push_back(static_cast<C>(c));
                EXPECT_EQ(m.codes, codes) << where;
                EXPECT_EQ(m.from, expected->from) << where;
                EXPECT_EQ(m.code, static_cast<C>(expected->code)) << where;
                EXPECT_EQ(m.unstable, expected->unstable) << where;
            } else {
                EXPECT_EQ(m.codes, std::vector<C>(3, C::sector_ok)) << where;
                EXPECT_EQ(m.from, 0u) << where;
                EXPECT_FALSE(m.unstable) << where;
            }
        }

    // The merged image is the disk but for the tie on 22/9, which read 0's
    // other data wins, and 30/2, whose data read 1 read whole under a
    // spoilt checksum; its code is the one error byte.
    Bytes expected = fixture::read_disk_d64(damaged[0]);
    const SectorBuffer other = fixture::other_data_block(22, 9);
    std::copy_n(other.begin() + DATA_FIRST, SECTOR_DATA_SIZE, expected.begin() + d64_sector_offset(22, 9));
    EXPECT_TRUE(merged == expected);
    // Index of 30/2 among the error bytes, which have one entry per sector. With 17 tracks of 21
    // sectors, 7 of 19 and 5 of 18 in front of track 30, it is 357 + 133 + 90 + 2 = 582.
    const auto bad = static_cast<std::size_t>(sectors_before_track(30) + 2);
    for (std::size_t i = 0; i < error_bytes.size(); ++i)
        EXPECT_EQ(error_bytes[i], i == bad ? 5 : 1) << i;
}

// Chooses a read for whole slots where the test above chooses for single sectors. On track 30 each
// read has one bad sector, so the counts tie and read 0 is taken.
TEST(MergeDamagedReads, SlotsByGoodSectors)
{
    const auto reads = decoded(fixture::damaged_reads());
    struct SlotExpectation {
        const char* what;
        std::size_t slot;
        std::optional<std::size_t> chosen;
    };
    const SlotExpectation expected[] = {
        {"track 1: sector 0 bad in read 0", g64_slot_of_track(1), 1},
        {"track 2: all good, read 0's long revolution first", g64_slot_of_track(2), 0},
        {"track 5: sector 3 bad in read 1", g64_slot_of_track(5), 0},
        {"track 12: sector 7 bad in read 2", g64_slot_of_track(12), 0},
        {"track 30: one bad sector in each", g64_slot_of_track(30), 0},
        {"track 33: no revolution in read 0", g64_slot_of_track(33), 1},
        {"half track 5.5: read 1's revolution", g64_slot_of_track(5) + 1, 1},
        {"half track 17.5: read 0's revolution", g64_slot_of_track(17) + 1, 0},
        {"half track 6.5: noise in every read", g64_slot_of_track(6) + 1, std::nullopt},
        {"track 36: in no read", g64_slot_of_track(36), std::nullopt},
    };
    for (const auto& e : expected) {
        std::vector<SlotCandidate> slot;
        for (const auto& r : reads) {
            const int half_track = g64_half_track_of_slot(e.slot);
            // A whole track has an even half-track number, twice its own: track 5 is 10 and track
            // 5.5 is 11. Sectors are asked for just where this holds and the track is within the
            // decoded range; other slots get a count of 0, which does not affect their choice.
            const bool decoded_track = half_track % 2 == 0 && half_track / 2 <= HIGHEST_DECODED_TRACK;
            slot.push_back({!r.revolutions[e.slot].empty(), decoded_track ? good_sectors(r.track(half_track / 2)) : 0});
        }
        EXPECT_EQ(choose_slot_read(e.slot, slot), e.chosen) << e.what;
    }
}

TEST(MergeDamagedReads, OneDiskOrNot)
{
    using fixture::DiskRead;
    // Takes a read through dump and decoding to its identity, so the cases below test what is
    // found on the disk and not the fields set in DiskRead.
    auto identity = [](const DiskRead& read) {
        return disk_identity(*fixture::decode_read(fixture::read_dump(read)).sectors);
    };
    const auto damaged = fixture::damaged_reads();
    const ReadIdentity first = identity(damaged[0]), second = identity(damaged[1]);
    // An assertion that ends the test, because the lines below dereference both values.
    ASSERT_TRUE(first.id.has_value() && first.name.has_value());
    EXPECT_EQ(*first.id, (DiskId{0x41, 0x42}));
    // The expected name comes from the undamaged directory sector. This buffer still has the bytes
    // in front of the data, hence DATA_FIRST on top of 0x90.
    const SectorBuffer directory = fixture::disk_data_block(DIRECTORY_TRACK, 0);
    EXPECT_TRUE(std::equal(first.name->begin(), first.name->end(), directory.begin() + DATA_FIRST + 0x90));
    // A header checksum does not hide the ID, but the directory sector is lost.
    EXPECT_EQ(second.id, first.id);
    EXPECT_FALSE(second.name.has_value());

    DiskRead other_disk;
    other_disk.id = {0x39, 0x39};
    other_disk.disk = 1;
    // The ID keeps its default, equal to that of the damaged reads, so just the name can tell this
    // disk apart.
    DiskRead same_id_other_disk;
    same_id_other_disk.disk = 2;
    DiskRead no_directory;
    no_directory.faults = {{18, 0, fixture::SectorFault::unformatted_track}};
    DiskRead rotated;
    rotated.start_shift = 3000;
    // With each track unformatted there is no header left to give an ID. This differs from
    // `no_directory`, where the other tracks still supply one and just the name is lost.
    DiskRead blank;
    for (int t = 1; t <= blank.tracks; ++t)
        blank.faults.push_back({t, 0, fixture::SectorFault::unformatted_track});
    const struct {
        const char* what;
        std::vector<ReadIdentity> reads;
        bool one;
    } cases[] = {
        {"the damaged reads, one without a name", {first, second, identity(damaged[2])}, true},
        {"a rotated read", {first, identity(rotated)}, true},
        {"another disk", {first, identity(other_disk)}, false},
        {"another disk with the same ID", {first, identity(same_id_other_disk)}, false},
        {"track 18 unformatted: the ID of the other tracks, no name", {first, identity(no_directory)}, true},
        {"a blank read: no ID at all", {first, identity(blank)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one_disk(c.reads), c.one) << c.what;
}

} // namespace
