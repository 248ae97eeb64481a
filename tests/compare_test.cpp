#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "gcr/compare.hpp"
#include "gcr/g64_format.hpp"

namespace {

using fixture::Bytes;
using C = SectorErrorCode;

const DiskId ID = {0x41, 0x42};

Bytes with_byte_changed(Bytes b, std::size_t at)
{
    b[at] ^= 0x01;
    return b;
}

// The bytes that differ between two revolutions taken as they stand, over
// the shorter length, plus the difference of the lengths.
std::size_t bytewise_differences(const Bytes& a, const Bytes& b)
{
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t differing = std::max(a.size(), b.size()) - shorter;
    for (std::size_t i = 0; i < shorter; ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

// ---- is_rotation ---------------------------------------------------------------

struct RotationCase {
    const char* what;
    Bytes a, b;
    bool rotation;
};

TEST(IsRotation, Table)
{
    const Bytes track = fixture::regular_track(18, ID);
    const std::size_t n = track.size();
    Bytes longest(TRACK_BLOCK_SIZE, 0x55);
    longest[100] = 0x52;
    const RotationCase cases[] = {
        {"itself", track, track, true},
        {"rotated by one", track, fixture::rotated(track, 1), true},
        {"rotated into sector 9", track, fixture::rotated(track, 9 * 365 + 17), true},
        {"rotated by all but one", track, fixture::rotated(track, n - 1), true},
        {"one byte changed", track, with_byte_changed(track, 4000), false},
        {"rotated, one byte changed", track, with_byte_changed(fixture::rotated(track, 500), 0), false},
        {"one byte shorter", track, Bytes(track.begin(), track.end() - 1), false},
        {"the same track one byte longer", fixture::regular_track(18, ID, n + 1), track, false},
        {"both empty", {}, {}, true},
        {"one empty", track, {}, false},
        {"periodic", {1, 2, 1, 2, 1, 2}, {2, 1, 2, 1, 2, 1}, true},
        {"a prefix that falls back", {1, 1, 1, 1, 2}, {1, 1, 1, 2, 1}, true},
        {"the same bytes, another order", {1, 1, 2, 2}, {1, 2, 1, 2}, false},
        {"8192 bytes, rotated", longest, fixture::rotated(longest, 8000), true},
        {"8192 bytes, the odd byte moved", longest, with_byte_changed(with_byte_changed(longest, 100), 101), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_rotation(c.a, c.b), c.rotation) << c.what;
        EXPECT_EQ(is_rotation(c.b, c.a), c.rotation) << c.what << ", the other way";
    }
}

TEST(IsRotation, AgreesWithTryingEveryRotation)
{
    // Short strings of two letters hold every kind of self-overlap the
    // prefix function has to get right.
    std::mt19937 random(14);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t n = random() % 9;
        Bytes a(n), b(n);
        for (auto& x : a)
            x = static_cast<std::uint8_t>(random() % 2);
        if (random() % 2 == 0 && n != 0)
            b = fixture::rotated(a, random() % n);
        else
            for (auto& x : b)
                x = static_cast<std::uint8_t>(random() % 2);
        bool expected = n == 0;
        for (std::size_t k = 0; k < n; ++k)
            expected = expected || fixture::rotated(a, k) == b;
        ASSERT_EQ(is_rotation(a, b), expected) << "round " << round;
    }
}

// ---- compare_revolutions -----------------------------------------------------

struct CompareCase {
    const char* what;
    Bytes a, b;
    bool equal;
    std::size_t differing_bytes;
};

TEST(CompareRevolutions, Table)
{
    const Bytes track = fixture::regular_track(18, ID);
    const std::size_t n = track.size();
    // Sector 3's data block, 29 bytes into its image.
    const std::size_t data_at = 3 * 365 + 29 + 100;
    Bytes three_changed = track;
    for (const std::size_t at : {data_at, data_at + 1, data_at + 200})
        three_changed[at] ^= 0x10;
    const Bytes noise = fixture::syncless_noise(7000, 4);
    // The fixture lays its tracks from sector 0's sync, where the alignment
    // rule puts them.
    const Bytes other_disk = fixture::regular_track(18, {0x39, 0x39});
    const Bytes long_record = fixture::regular_track(31, ID, 9000);
    const CompareCase cases[] = {
        {"rotated: equal", track, fixture::rotated(track, 2500), true, 0},
        // The alignment rule puts both at sector 0's sync, wherever they start.
        {"three bytes of a data block", fixture::rotated(track, 2500), fixture::rotated(three_changed, 6000), false, 3},
        // The longer one has 8 more gap bytes after the last sector.
        {"eight bytes longer", fixture::rotated(track, 100), fixture::regular_track(18, ID, n + 8), false, 8},
        {"another disk's track", fixture::rotated(track, 77), other_disk, false, bytewise_differences(track, other_disk)},
        {"only in one read", {}, track, false, n},
        {"in neither", {}, {}, true, 0},
        {"syncless, rotated", noise, fixture::rotated(noise, 10), true, 0},
        // G64 records longer than a block, out of the alignment rule's
        // reach: compared from their least rotations.
        {"long records, rotated: equal", long_record, fixture::rotated(long_record, 4321), true, 0},
        {"long records, one byte", long_record, fixture::rotated(with_byte_changed(long_record, 5000), 77), false, 1},
    };
    for (const auto& c : cases) {
        const RevolutionComparison r = compare_revolutions(c.a, c.b);
        EXPECT_EQ(r.equal, c.equal) << c.what;
        EXPECT_EQ(r.differing_bytes, c.differing_bytes) << c.what;
        EXPECT_EQ(compare_revolutions(c.b, c.a).differing_bytes, r.differing_bytes) << c.what << ", the other way";
    }
    // Without a sync the rule leaves both revolutions as they are, so a
    // rotation with one byte changed is not lined up: nearly every byte of
    // the noise differs from the one ten bytes on.
    EXPECT_GT(aligned_differences(noise, with_byte_changed(fixture::rotated(noise, 10), 0)), 6000u);
}

// ---- differing_sectors -------------------------------------------------------

TEST(DifferingSectors, Table)
{
    using Data = std::array<std::uint8_t, SECTOR_DATA_SIZE>;
    Data plain{}, other{};
    other[255] = 1;
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> a, b; // (code, other data) per sector
        std::vector<std::size_t> differ;
    };
    const Case cases[] = {
        {"the same", {{1, false}, {5, true}, {3, false}}, {{1, false}, {5, true}, {3, false}}, {}},
        {"a code", {{1, false}, {1, false}, {1, false}}, {{1, false}, {5, false}, {1, false}}, {1}},
        {"the data, first and last", {{1, false}, {1, false}, {1, true}}, {{1, true}, {1, false}, {1, false}}, {0, 2}},
        {"the data of a bad sector", {{4, true}, {1, false}}, {{4, false}, {1, false}}, {0}},
        {"code and data", {{1, false}}, {{5, true}}, {0}},
        {"no sectors", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto reads = [&](const std::vector<std::pair<int, bool>>& sectors) {
            std::vector<SectorRead> r;
            for (const auto& [code, data] : sectors)
                r.push_back({static_cast<C>(code), data ? other : plain});
            return r;
        };
        const auto differ = differing_sectors(reads(c.a), reads(c.b));
        std::vector<std::size_t> got;
        for (std::size_t s = 0; s < differ.size(); ++s)
            if (differ[s])
                got.push_back(s);
        EXPECT_EQ(got, c.differ) << c.what;
    }
}

// ---- the rules on the fixture's reads ----------------------------------------

TEST(CompareReads, RotatedReadIsEqualEverywhere)
{
    const fixture::DiskRead first = fixture::damaged_reads()[0];
    fixture::DiskRead rotated = first;
    rotated.start_shift = 3000;
    const Bytes a = fixture::read_dump(first), b = fixture::read_dump(rotated);
    ASSERT_NE(a, b);
    const fixture::DecodedRead da = fixture::decode_read(a), db = fixture::decode_read(b);
    for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot) {
        const RevolutionComparison r = compare_revolutions(da.revolutions[slot], db.revolutions[slot]);
        EXPECT_TRUE(r.equal) << "slot " << slot;
        EXPECT_EQ(r.differing_bytes, 0u) << "slot " << slot;
    }
    for (int t = 1; t <= STANDARD_TRACKS; ++t)
        EXPECT_TRUE(differing_sectors(da.track(t), db.track(t)).none()) << "track " << t;
}

TEST(CompareReads, DamagedReadsDifferWhereTheirFaultsAre)
{
    const auto damaged = fixture::damaged_reads();
    const fixture::DecodedRead a = fixture::decode_read(fixture::read_dump(damaged[0]));
    const fixture::DecodedRead b = fixture::decode_read(fixture::read_dump(damaged[1]));

    // Read 0 spoils 1/0, 20/4, 22/9, 30/2 and all of track 33; read 1 spoils
    // 5/3, 18/0 and 30/2 (another way).
    std::vector<std::string> expected = {"1/0", "5/3", "18/0", "20/4", "22/9", "30/2"};
    for (int s = 0; s < 17; ++s)
        expected.push_back("33/" + std::to_string(s));
    std::vector<std::string> got;
    for (int t = 1; t <= STANDARD_TRACKS; ++t) {
        const auto differ = differing_sectors(a.track(t), b.track(t));
        for (std::size_t s = 0; s < differ.size(); ++s)
            if (differ[s])
                got.push_back(std::to_string(t) + "/" + std::to_string(s));
    }
    EXPECT_EQ(got, expected);

    // The revolutions: the bytes that differ where both reads laid them
    // from sector 0's sync, which is where the alignment rule puts them.
    for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot) {
        const int half_track = g64_half_track_of_slot(slot);
        const Bytes laid_a = fixture::read_revolution(damaged[0], half_track);
        const Bytes laid_b = fixture::read_revolution(damaged[1], half_track);
        const std::size_t differing = bytewise_differences(laid_a, laid_b);
        const RevolutionComparison r = compare_revolutions(a.revolutions[slot], b.revolutions[slot]);
        EXPECT_EQ(r.equal, differing == 0) << "slot " << slot;
        EXPECT_EQ(r.differing_bytes, differing) << "slot " << slot;
    }
    // Track 2 is long in read 0 only; track 33 (unformatted in read 0) and
    // half track 5.5 are only in read 1, half track 17.5 only in read 0.
    EXPECT_EQ(a.revolutions[g64_slot_of_track(2)].size(), fixture::LONG_REVOLUTION);
    EXPECT_EQ(b.revolutions[g64_slot_of_track(2)].size(), 7692u);
    EXPECT_TRUE(a.revolutions[g64_slot_of_track(33)].empty());
    EXPECT_FALSE(a.revolutions[g64_slot_of_track(17) + 1].empty());
    EXPECT_TRUE(b.revolutions[g64_slot_of_track(17) + 1].empty());
    EXPECT_FALSE(b.revolutions[g64_slot_of_track(5) + 1].empty());
    EXPECT_TRUE(a.revolutions[g64_slot_of_track(5) + 1].empty());
}

} // namespace
