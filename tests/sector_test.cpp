#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "gcr/codec.hpp"
#include "gcr/sector.hpp"

namespace {

using fixture::Bytes;
using fixture::HeaderBlock;

const DiskId ID = {0x41, 0x42};

// A sector image is 361 bytes: sync at 0, header block at 5, gap, data sync
// at 24, data block at 29. Regular tracks put 4 gap bytes between sectors.
constexpr std::size_t SECTOR_PITCH = 361 + 4, DATA_AT = 29;

// One sector as it lies on the track, faults included.
struct SectorOnDisk {
    HeaderBlock header;
    SectorBuffer data;
    bool data_sync = true;
};

SectorOnDisk sound_sector(int track, int sector)
{
    return {fixture::header_block(track, sector, ID), fixture::disk_data_block(track, sector), true};
}

using Fault = void (*)(SectorOnDisk&);

// A regular track of `track` with `fault` applied to sector `faulty`.
Bytes track_with_fault(int track, int faulty, Fault fault)
{
    std::vector<Bytes> images;
    for (int s = 0; s < fixture::sector_count(track); ++s) {
        SectorOnDisk d = sound_sector(track, s);
        if (s == faulty && fault != nullptr)
            fault(d);
        images.push_back(fixture::sector_image_with(d.header, d.data, d.data_sync));
    }
    return fixture::track_from_sectors(images, fixture::zone_length(fixture::zone_of_track(track)));
}

// 65 groups (or `groups`) decoded from `bytes` taken twice, from `at` on.
SectorBuffer decoded_from(const Bytes& cycle, std::size_t at, std::size_t groups = 65)
{
    Bytes twice = cycle;
    twice.insert(twice.end(), cycle.begin(), cycle.end());
    SectorBuffer b = blank_data_block;
    for (std::size_t g = 0; g < groups; ++g)
        gcr_decode_group(twice.data() + at + 5 * g, b.data() + 4 * g);
    return b;
}

// Calls decode_sector on the whole of `cycle`, capturing its messages.
struct Decoded {
    SectorErrorCode code;
    SectorBuffer buffer;
    std::string messages;
};

constexpr std::uint8_t UNTOUCHED = 0xA5;

Decoded decode(const Bytes& cycle, int track, int sector)
{
    Decoded d{};
    d.buffer.fill(UNTOUCHED);
    std::FILE* messages = std::tmpfile();
    d.code = fixture::decode_cycle(cycle.data(), cycle.data() + cycle.size(), d.buffer, track, sector, ID, messages);
    d.messages = fixture::text_of(messages);
    std::fclose(messages);
    return d;
}

// What the sector buffer should hold afterwards.
enum class Holds { untouched, blank, data, next_header };

struct FaultCase {
    const char* what;
    Fault fault;
    SectorErrorCode code;
    Holds holds;
    int faulty = 5; // the sector the fault is applied to; sector 5 is decoded
};

void bad_header_checksum(SectorOnDisk& d) { d.header[1] ^= 0x01; }
void bad_data_checksum(SectorOnDisk& d) { d.data[257] ^= 0x01; }
void bad_data_marker(SectorOnDisk& d) { d.data[0] = 0x06; }
// The ID changed with the checksum kept right, so only the ID test fails.
void other_id(SectorOnDisk& d)
{
    d.header[4] ^= 0x10;
    d.header[1] ^= 0x10;
}

using SC = SectorErrorCode;

const FaultCase FAULT_CASES[] = {
    {"sound", nullptr, SC::sector_ok, Holds::data},
    {"header checksum wrong", bad_header_checksum, SC::header_checksum_error, Holds::data},
    {"header and data checksum wrong",
     [](SectorOnDisk& d) {
         bad_header_checksum(d);
         bad_data_checksum(d);
     },
     SC::header_checksum_error, Holds::data},
    {"header checksum, ID and data checksum wrong",
     [](SectorOnDisk& d) {
         d.header[4] ^= 0x10; // the checksum stays as it was, so is wrong too
         bad_data_checksum(d);
     },
     SC::header_checksum_error, Holds::data},
    {"ID wrong", other_id, SC::id_mismatch, Holds::data},
    {"ID and data checksum wrong",
     [](SectorOnDisk& d) {
         other_id(d);
         bad_data_checksum(d);
     },
     SC::id_mismatch, Holds::data},
    {"ID bytes swapped", [](SectorOnDisk& d) { std::swap(d.header[4], d.header[5]); }, SC::id_mismatch, Holds::data},
    {"header marker 0x09", [](SectorOnDisk& d) { d.header[0] = 0x09; }, SC::header_not_found, Holds::data},
    {"header marker 0x09 and ID wrong",
     [](SectorOnDisk& d) {
         d.header[0] = 0x09;
         other_id(d);
     },
     SC::header_not_found, Holds::data},
    {"data marker wrong", bad_data_marker, SC::data_not_found, Holds::data},
    {"data marker and checksum wrong",
     [](SectorOnDisk& d) {
         bad_data_marker(d);
         bad_data_checksum(d);
     },
     SC::data_not_found, Holds::data},
    {"header checksum and data marker wrong",
     [](SectorOnDisk& d) {
         bad_header_checksum(d);
         bad_data_marker(d);
     },
     SC::header_checksum_error, Holds::data},
    {"data checksum wrong", bad_data_checksum, SC::data_checksum_error, Holds::data},
    {"trailing bytes differ", [](SectorOnDisk& d) { d.data[258] = 0x77; }, SC::sector_ok, Holds::data},
    // Without its sync the data block is passed over: the next sector's
    // header block is read in its place.
    {"data sync missing", [](SectorOnDisk& d) { d.data_sync = false; }, SC::data_not_found, Holds::next_header},
    // The next header block fails the data marker test, which no longer
    // counts once the header block has failed.
    {"data sync missing behind a bad header",
     [](SectorOnDisk& d) {
         d.data_sync = false;
         bad_header_checksum(d);
     },
     SC::header_checksum_error, Holds::next_header},
    {"header names another track", [](SectorOnDisk& d) { d.header = fixture::header_block(19, 5, ID); },
     SC::header_not_found, Holds::blank},
    {"header names another sector", [](SectorOnDisk& d) { d.header = fixture::header_block(18, 25, ID); },
     SC::header_not_found, Holds::blank},
    {"header with data marker 0x07", [](SectorOnDisk& d) { d.header[0] = 0x07; }, SC::header_not_found,
     Holds::blank},
    // A block marked 0x07 that names sector 5 in front of the real header
    // block is not taken for it.
    {"decoy with marker 0x07 in front",
     [](SectorOnDisk& d) {
         d.header = fixture::header_block(18, 5, ID);
         d.header[0] = 0x07;
     },
     SC::sector_ok, Holds::data, 4},
};

TEST(DecodeSector, FaultsOfOneSector)
{
    for (const auto& c : FAULT_CASES) {
        const Bytes cycle = track_with_fault(18, c.faulty, c.fault);
        const Decoded d = decode(cycle, 18, 5);
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.messages, "") << c.what;
        SectorOnDisk wanted = sound_sector(18, 5);
        if (c.faulty == 5 && c.fault != nullptr)
            c.fault(wanted);
        switch (c.holds) {
        case Holds::untouched: ADD_FAILURE() << "not a fault case"; break;
        case Holds::blank: EXPECT_EQ(d.buffer, blank_data_block) << c.what; break;
        case Holds::data: EXPECT_EQ(d.buffer, wanted.data) << c.what; break;
        case Holds::next_header: {
            const HeaderBlock next = fixture::header_block(18, 6, ID);
            EXPECT_TRUE(std::equal(next.begin(), next.end(), d.buffer.begin())) << c.what;
            EXPECT_EQ(d.buffer, decoded_from(cycle, 6 * SECTOR_PITCH + 5)) << c.what;
            break;
        }
        }
    }
}

TEST(DecodeSector, TrackRange)
{
    struct Case {
        int track;
        SectorErrorCode code;
        Holds holds;
    };
    const Case cases[] = {
        {41, SC::track_out_of_range, Holds::untouched},
        {40, SC::sector_ok, Holds::data},
        {35, SC::sector_ok, Holds::data},
    };
    for (const auto& c : cases) {
        const Bytes cycle = track_with_fault(c.track, -1, nullptr);
        const Decoded d = decode(cycle, c.track, 3);
        EXPECT_EQ(d.code, c.code) << "track " << c.track;
        if (c.holds == Holds::untouched)
            EXPECT_TRUE(std::all_of(d.buffer.begin(), d.buffer.end(), [](std::uint8_t b) { return b == UNTOUCHED; }))
                << "track " << c.track;
        else
            EXPECT_EQ(d.buffer, fixture::disk_data_block(c.track, 3)) << "track " << c.track;
    }
}

TEST(DecodeSector, CycleStartingAnywhere)
{
    // Reads that begin inside sector 5: in its first sync, its header block,
    // its gap, its data sync and its data block, and in sector 4.
    const Bytes revolution = fixture::regular_track(18, ID);
    const std::size_t sector5 = 5 * SECTOR_PITCH;
    for (const std::size_t into : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{7},
                                   std::size_t{14}, std::size_t{20}, std::size_t{24}, std::size_t{27}, std::size_t{29},
                                   std::size_t{100}, std::size_t{353}, std::size_t{360}, SECTOR_PITCH - 1}) {
        const Bytes cycle = fixture::rotated(revolution, (sector5 + into) % revolution.size());
        for (int s = 0; s < fixture::sector_count(18); ++s) {
            const Decoded d = decode(cycle, 18, s);
            EXPECT_EQ(d.code, SC::sector_ok) << "start " << into << " into sector 5, sector " << s;
            EXPECT_EQ(d.buffer, fixture::disk_data_block(18, s)) << "start " << into << " into sector 5, sector " << s;
        }
    }
}

Bytes gap_bytes(std::size_t count, std::initializer_list<std::size_t> ff_at)
{
    Bytes b(count, GAP_BYTE);
    for (const std::size_t at : ff_at)
        b[at] = 0xFF;
    return b;
}

Bytes sync_then_gap(std::size_t gap)
{
    Bytes b(5, 0xFF);
    b.insert(b.end(), gap, GAP_BYTE);
    return b;
}

TEST(DecodeSector, SyncMarks)
{
    struct Case {
        const char* what;
        Bytes cycle;
        SectorErrorCode code;
        std::string messages;
    };
    // Two sectors on a whole track: the long gap behind them has no sync.
    const Bytes sparse = fixture::track_from_sectors(
        {fixture::sector_image(fixture::disk_data_block(18, 0), 18, 0, ID),
         fixture::sector_image(fixture::disk_data_block(18, 1), 18, 1, ID)},
        7142);
    const Case cases[] = {
        {"empty cycle", {}, SC::no_sync, ""},
        {"one 0xFF", gap_bytes(450, {200}), SC::no_sync, ""},
        {"two 0xFF, no sync, 900 bytes", gap_bytes(450, {100, 300}), SC::no_sync, "no sync for 900\n"},
        {"two 0xFF, no sync, 800 bytes", gap_bytes(400, {100, 300}), SC::header_not_found, ""},
        {"a sync every 820 bytes", sync_then_gap(815), SC::header_not_found, ""},
        {"a sync every 821 bytes", sync_then_gap(816), SC::no_sync, "no sync for 821\n"},
        {"long gap on a whole track", sparse, SC::no_sync,
         "no sync for " + std::to_string(7142 + 5 - (SECTOR_PITCH + DATA_AT)) + "\n"},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.cycle, 18, 0);
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.messages, c.messages) << c.what;
        EXPECT_EQ(d.buffer, blank_data_block) << c.what;
    }
}

TEST(DecodeSector, NoSyncBehindTheHeaderBlock)
{
    // The cycle's one sync is its last byte, 0x57, with the 0xFF in front of
    // the header block: it is seen only across the end of the first copy,
    // and nothing follows the header block but gap bytes (one lone 0xFF
    // among them) up to the end of the work buffer.
    struct Case {
        const char* what;
        HeaderBlock header;
        SectorErrorCode code;
    };
    HeaderBlock bad_checksum = fixture::header_block(18, 5, ID);
    bad_checksum[1] ^= 0x01;
    HeaderBlock bad_marker = fixture::header_block(18, 5, ID);
    bad_marker[0] = 0x09;
    const Case cases[] = {
        {"sound header", fixture::header_block(18, 5, ID), SC::data_not_found},
        {"header checksum wrong", bad_checksum, SC::data_not_found},
        {"header marker wrong", bad_marker, SC::data_not_found},
    };
    for (const auto& c : cases) {
        Bytes cycle(1, 0xFF);
        cycle.resize(11);
        gcr_encode_group(c.header.data(), cycle.data() + 1);
        gcr_encode_group(c.header.data() + 4, cycle.data() + 6);
        const Bytes tail = gap_bytes(89, {40});
        cycle.insert(cycle.end(), tail.begin(), tail.end());
        cycle.back() = 0x57;
        const Decoded d = decode(cycle, 18, 5);
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.buffer, blank_data_block) << c.what;
        EXPECT_EQ(d.messages, "") << c.what;
    }
}

TEST(DecodeSector, HeaderBlockAtTheWorkBufferEnd)
{
    // A 0xFF first and the header block behind it: the sync is seen only
    // across the end of the first copy, with the header block's last byte
    // (low bits 11) leading it in. Its fill bytes are so chosen that the
    // header block's GCR holds a 0xFF too, and the walk over the syncs passes.
    const HeaderBlock header = {0x08, 0x05 ^ 0x12 ^ 0x42 ^ 0x45, 0x05, 0x12, 0x42, 0x45, 0xE0, 0x07};
    struct Case {
        const char* what;
        std::size_t after_header; // bytes of the cycle behind the header block
        SectorErrorCode code;
    };
    const Case cases[] = {
        {"10 bytes left: not decoded", 0, SC::header_not_found},
        {"11 bytes left: decoded, no data sync", 1, SC::data_not_found},
    };
    for (const auto& c : cases) {
        Bytes cycle(11, 0xFF);
        gcr_encode_group(header.data(), cycle.data() + 1);
        gcr_encode_group(header.data() + 4, cycle.data() + 6);
        cycle.insert(cycle.end(), c.after_header, 0x57);
        const Decoded d = decode(cycle, 18, 5);
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.buffer, blank_data_block) << c.what;
    }
}

TEST(DecodeSector, DataSyncInsideTheHeaderBlock)
{
    // Sector 5's header block is cut after its first group by a sync, with
    // the data block right behind: the search for the data sync begins one
    // byte into the header block, so it finds that sync.
    std::vector<Bytes> images;
    for (int s = 0; s < 19; ++s) {
        Bytes image = fixture::sector_image(fixture::disk_data_block(18, s), 18, s, ID);
        if (s == 5) {
            Bytes cut(image.begin(), image.begin() + 10);
            cut.insert(cut.end(), 5, 0xFF);
            cut.insert(cut.end(), image.begin() + DATA_AT, image.end());
            image = cut;
        }
        images.push_back(image);
    }
    const Decoded d = decode(fixture::track_from_sectors(images, 7142), 18, 5);
    EXPECT_EQ(d.code, SC::header_checksum_error); // its ID bytes read as 0xFF
    EXPECT_EQ(d.buffer, fixture::disk_data_block(18, 5));
}

TEST(DecodeSector, HandsTheLongStretchToItsCaller)
{
    // Two 0xFF that form no sync in 450 bytes: one stretch of 900 bytes
    // over both copies, which the caller prints; a track above 40 is
    // refused before the stretch is looked at.
    const Bytes cycle = gap_bytes(450, {100, 300});
    auto track = std::make_unique<PreparedTrack>();
    prepare_revolution(cycle, *track);
    SectorBuffer buffer{};
    const SectorDecode d = decode_sector(*track, buffer, 18, 0, ID);
    EXPECT_EQ(d.code, SC::no_sync);
    EXPECT_EQ(d.no_sync_distance, 900);
    const SectorDecode out_of_range = decode_sector(*track, buffer, 41, 0, ID);
    EXPECT_EQ(out_of_range.code, SC::track_out_of_range);
    EXPECT_EQ(out_of_range.no_sync_distance, 0);
}

TEST(DecodeSector, CycleEndingInsideTheDataBlock)
{
    // A cycle of one sector cut short: the data block's groups run on into
    // the second copy of the cycle until fewer than 6 bytes are left.
    struct Case {
        std::size_t length;
        std::size_t groups;
    };
    const Case cases[] = {
        {127, 44}, // the 45th group would have exactly 5 bytes left
        {130, 46}, // the 46th has exactly 6
        {40, 10},
    };
    const Bytes image = fixture::sector_image(fixture::disk_data_block(18, 5), 18, 5, ID);
    for (const auto& c : cases) {
        const Bytes cycle(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.length));
        const Decoded d = decode(cycle, 18, 5);
        EXPECT_EQ(d.code, SC::data_not_found) << c.length;
        EXPECT_EQ(d.buffer, decoded_from(cycle, DATA_AT, c.groups)) << c.length;
    }
}

// ---- read_disk_id ----------------------------------------------------------

struct IdCase {
    const char* what;
    std::unique_ptr<TrackBlock> block; // on the heap, exactly a block long
    int result;
    DiskId id;
};

std::unique_ptr<TrackBlock> heap_block(const Bytes& revolution, std::size_t start)
{
    return std::make_unique<TrackBlock>(fixture::block_from_revolution(revolution, start));
}

// A revolution of track 18's sectors `from` to 18, sector 0 (if present)
// with the given header block.
Bytes track18(const HeaderBlock& sector0_header, int from = 0, Fault sector1_fault = nullptr)
{
    std::vector<Bytes> images;
    for (int s = from; s < 19; ++s) {
        SectorOnDisk d = sound_sector(18, s);
        if (s == 0)
            d.header = sector0_header;
        if (s == 1 && sector1_fault != nullptr)
            sector1_fault(d);
        images.push_back(fixture::sector_image_with(d.header, d.data, d.data_sync));
    }
    return fixture::track_from_sectors(images, 7142);
}

// A block of noise whose only sync is a sector-0 header's, so placed that
// `left` bytes of the block follow it.
std::unique_ptr<TrackBlock> block_ending_in_header(std::size_t left)
{
    Bytes header_gcr(10);
    const HeaderBlock h = fixture::header_block(18, 0, {0x31, 0x32});
    gcr_encode_group(h.data(), header_gcr.data());
    gcr_encode_group(h.data() + 4, header_gcr.data() + 5);
    Bytes bytes = fixture::syncless_noise(TRACK_BLOCK_SIZE - 5 - left, 4);
    bytes.insert(bytes.end(), 5, 0xFF);
    bytes.insert(bytes.end(), header_gcr.begin(), header_gcr.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(left, 10)));
    bytes.resize(TRACK_BLOCK_SIZE, GAP_BYTE);
    auto block = std::make_unique<TrackBlock>();
    std::copy(bytes.begin(), bytes.end(), block->begin());
    return block;
}

TEST(ReadDiskId, Table)
{
    const DiskId before = {0xEE, 0xDD};
    const HeaderBlock literal = {0x08, 0x11, 0x00, 0x12, 0x42, 0x41, 0x0F, 0x0F};
    HeaderBlock bad_checksum = fixture::header_block(18, 0, ID);
    bad_checksum[1] ^= 0x5A;
    HeaderBlock marker9 = fixture::header_block(18, 0, ID);
    marker9[0] = 0x09;
    // Two sector-0 headers with different IDs; the second lies at sector 9's place.
    Bytes two = track18(fixture::header_block(18, 0, ID));
    {
        const Bytes other = fixture::sector_image_with(fixture::header_block(18, 0, {0x31, 0x32}),
                                                       fixture::disk_data_block(18, 9));
        std::copy(other.begin(), other.end(), two.begin() + 9 * SECTOR_PITCH);
    }
    const Bytes track17 = fixture::regular_track(17, ID);

    std::vector<IdCase> cases;
    cases.push_back({"byte 4 is ID byte 1, byte 5 ID byte 0", heap_block(track18(literal), 1000), 1, {0x41, 0x42}});
    cases.push_back({"checksum not tested", heap_block(track18(bad_checksum), 3000), 1, ID});
    cases.push_back({"first sector-0 header wins", heap_block(two, 0), 1, ID});
    cases.push_back({"first in the block, not on the track", heap_block(two, 9 * SECTOR_PITCH - 10), 1, {0x31, 0x32}});
    cases.push_back({"track 17", heap_block(track17, 0), 0, before});
    cases.push_back({"no sector 0", heap_block(track18(literal, 1), 0), 0, before});
    cases.push_back({"sector 0 with marker 0x09", heap_block(track18(marker9), 0), 0, before});
    cases.push_back({"data block that reads like a sector-0 header",
                     heap_block(track18(literal, 1,
                                        [](SectorOnDisk& d) {
                                            d.data[2] = 0x00;
                                            d.data[3] = 0x12;
                                        }),
                                0),
                     0, before});
    cases.push_back({"header ends at the block's end", block_ending_in_header(10), 1, {0x31, 0x32}});
    cases.push_back({"header cut off one byte short", block_ending_in_header(9), 0, before});
    cases.push_back({"one byte behind the last sync", block_ending_in_header(1), 0, before});
    cases.push_back({"sync run reaching the end", block_ending_in_header(0), 0, before});
    for (const auto& c : cases) {
        DiskId id = before;
        EXPECT_EQ(read_disk_id(*c.block, id), c.result) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
    }
}

// ---- encode_sector ---------------------------------------------------------

TEST(BlankDataBlock, Layout)
{
    EXPECT_EQ(blank_data_block[0], 0x07);
    EXPECT_EQ(blank_data_block[1], 0x4B);
    for (std::size_t i = 2; i <= 256; ++i)
        EXPECT_EQ(blank_data_block[i], 0x01) << i;
    EXPECT_EQ(blank_data_block[257], 0x4A);
    EXPECT_EQ(blank_data_block[258], 0x01);
    EXPECT_EQ(blank_data_block[259], 0x01);
}

TEST(EncodeSector, BlankBlockOfTrack18Sector3)
{
    std::array<std::uint8_t, SECTOR_IMAGE_SIZE> image{};
    encode_sector(blank_data_block, image, 18, 3, ID);

    struct Run {
        std::size_t at, length;
        std::uint8_t value;
    };
    for (const Run r : {Run{0, 5, 0xFF}, Run{15, 9, 0x55}, Run{24, 5, 0xFF}, Run{354, 7, 0x55}})
        for (std::size_t i = r.at; i < r.at + r.length; ++i)
            EXPECT_EQ(image[i], r.value) << "byte " << i;

    std::array<std::uint8_t, 8> header{};
    gcr_decode_group(image.data() + 5, header.data());
    gcr_decode_group(image.data() + 10, header.data() + 4);
    const std::array<std::uint8_t, 8> expected = {0x08, 0x12, 0x03, 0x12, 0x42, 0x41, 0x0F, 0x0F};
    EXPECT_EQ(header, expected);

    const Bytes as_bytes(image.begin(), image.end());
    EXPECT_EQ(decoded_from(as_bytes, DATA_AT), blank_data_block);

    // Track and sector count only by their low 8 bits.
    std::array<std::uint8_t, SECTOR_IMAGE_SIZE> wrapped{};
    encode_sector(blank_data_block, wrapped, 18 + 256, 3 + 256, ID);
    EXPECT_EQ(wrapped, image);
}

TEST(EncodeSector, TrackOfBlankSectorsDecodes)
{
    std::vector<Bytes> images;
    for (int s = 0; s < 19; ++s)
        images.push_back(fixture::sector_image(blank_data_block, 18, s, ID));
    const Bytes cycle = fixture::track_from_sectors(images, 7142);
    for (int s = 0; s < 19; ++s) {
        const Decoded d = decode(cycle, 18, s);
        EXPECT_EQ(d.code, SC::sector_ok) << "sector " << s;
        EXPECT_EQ(d.buffer, blank_data_block) << "sector " << s;
    }
}

} // namespace
