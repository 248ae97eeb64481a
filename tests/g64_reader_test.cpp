// Reading G64 images of any writer: the header, the tables, every slot's
// record or the reason it holds none, the disk ID and the disk's sectors.
#include <gtest/gtest.h>

#include <memory>

#include "fixture.hpp"
#include "gcr/census.hpp"
#include "gcr/g64_disk.hpp"
#include "gcr/g64_reader.hpp"

namespace {

using fixture::Bytes;

const DiskId ID = {0x41, 0x42};

// A small image: track 1 in slot 0, track 1.5 in slot 1, 4 slots.
Bytes small_g64()
{
    // Slots 2 and 3 stay empty, so slot 2 can take any speed entry without a record mattering, and
    // slot 0 serves as the sound neighbour of a damaged slot 1. The tables end at 12 + 8 * 4 = 44.
    return fixture::build_g64({{fixture::regular_track(1, ID), 3}, {fixture::regular_track(1, ID), 3}, {}, {}});
}

TEST(G64Reader, ClassicLayoutOfTheFixtureDisk)
{
    const Bytes g64 = fixture::disk_g64(ID);
    const G64Image image = read_g64(g64);
    ASSERT_EQ(image.header, G64HeaderStatus::ok);
    EXPECT_TRUE(image.signature);
    EXPECT_EQ(image.version, 0);
    EXPECT_EQ(image.slot_count, 84u);
    EXPECT_EQ(image.max_track_size, 7928u);
    EXPECT_EQ(image.tables_end, 684u);
    for (std::size_t k = 0; k < image.slots.size(); ++k) {
        const bool track = k % 2 == 0 && k < 70;
        EXPECT_EQ(image.slots[k].status, track ? G64SlotStatus::present : G64SlotStatus::empty) << "slot " << k;
    }
    const G64Slot* t18 = g64_track_slot(image, 18);
    ASSERT_NE(t18, nullptr);
    EXPECT_EQ(Bytes(t18->revolution.begin(), t18->revolution.end()), fixture::regular_track(18, ID));
    EXPECT_EQ(t18->speed, 2u);
    // Track 43 would be slot 84, one past the last of the 84 slots, so the lookup has to give null
    // and not an element.
    EXPECT_EQ(g64_track_slot(image, 43), nullptr);
}

TEST(G64Reader, EverySlotStatusAndNoReadOutsideTheFile)
{
    const Bytes base = small_g64();
    const std::size_t size = base.size(), tables_end = 12 + 8 * 4;
    // The offset of slot 1's own record. Two length cases write over the length field there and
    // keep the offset valid, so the length alone decides the status.
    const std::uint32_t record = fixture::get_le32(base, fixture::g64_offset_entry(1));
    struct Case {
        const char* name;
        std::uint32_t offset;
        std::uint32_t length; // written at the offset when inside the file; 0xFFFFFFFF leaves it
        G64SlotStatus status;
    };
    // The offsets and lengths lie around each limit. At size - 102 the 2 length bytes and 100
    // bytes of revolution end exactly at the file's end, while 101 run one byte over. At size - 1
    // only half the length field is inside. With 0xFFFFFFFF, adding 2 in 32 bits would wrap to 1
    // and look like a small offset. Offsets 4 and 43 are not zero but lie before the tables' end
    // at 44.
    const std::vector<Case> cases = {
        {"offset 0", 0, 0xFFFFFFFF, G64SlotStatus::empty},
        {"offset at the file's end", static_cast<std::uint32_t>(size), 0xFFFFFFFF, G64SlotStatus::offset_outside_file},
        {"offset far outside", 0xFFFFFFFF, 0xFFFFFFFF, G64SlotStatus::offset_outside_file},
        {"offset into the header", 4, 0xFFFFFFFF, G64SlotStatus::offset_into_tables},
        {"offset into the speed table", static_cast<std::uint32_t>(tables_end - 1), 0xFFFFFFFF,
         G64SlotStatus::offset_into_tables},
        {"length field cut by the end", static_cast<std::uint32_t>(size - 1), 0xFFFFFFFF,
         G64SlotStatus::length_past_end},
        {"length 0", record, 0, G64SlotStatus::length_zero},
        {"length above the maximum", record, 7929, G64SlotStatus::length_above_maximum},
        {"record past the end", static_cast<std::uint32_t>(size - 102), 100 + 1, G64SlotStatus::record_past_end},
        {"record ending at the end", static_cast<std::uint32_t>(size - 102), 100, G64SlotStatus::present},
        {"record at the first byte past the tables", static_cast<std::uint32_t>(tables_end), 0xFFFFFFFF,
         G64SlotStatus::present},
    };
    for (const auto& c : cases) {
        Bytes g64 = base;
        fixture::put_le32(g64, fixture::g64_offset_entry(1), c.offset);
        // The marker also keeps put_le16 away from offsets that leave no room for two bytes: every
        // such case uses it.
        if (c.length != 0xFFFFFFFF)
            fixture::put_le16(g64, c.offset, c.length);
        // The image alone on the heap, so a read past it is seen by the sanitizers.
        const auto copy = std::make_unique<std::uint8_t[]>(g64.size());
        std::copy(g64.begin(), g64.end(), copy.get());
        // The revolutions are views into `copy`, as the pointer checks below show, so `copy` must
        // outlive `image`.
        const G64Image image = read_g64(std::span<const std::uint8_t>(copy.get(), g64.size()));
        // Without an ok header there are no slots, and slots[1] would be out of bounds; hence
        // ASSERT, which ends the test here.
        ASSERT_EQ(image.header, G64HeaderStatus::ok) << c.name;
        const G64Slot& slot = image.slots[1];
        EXPECT_EQ(slot.status, c.status) << c.name << ": " << g64_slot_status_text(slot.status);
        EXPECT_EQ(slot.revolution.empty(), c.status != G64SlotStatus::present) << c.name;
        if (c.status == G64SlotStatus::present) {
            EXPECT_GE(slot.revolution.data(), copy.get() + tables_end);
            EXPECT_LE(slot.revolution.data() + slot.revolution.size(), copy.get() + g64.size());
        }
        EXPECT_EQ(image.slots[0].status, G64SlotStatus::present) << c.name;
    }
}

TEST(G64Reader, HeaderAndTablesCutShort)
{
    const Bytes g64 = small_g64();
    struct Case {
        std::size_t size;
        G64HeaderStatus header;
    };
    // 12 bytes hold the header but none of the 32 table bytes it calls for; 43 is one short, and
    // 44 has the tables complete with no record behind them.
    for (const Case c : {Case{0, G64HeaderStatus::short_header}, Case{11, G64HeaderStatus::short_header},
                         Case{12, G64HeaderStatus::tables_past_end}, Case{12 + 8 * 4 - 1, G64HeaderStatus::tables_past_end},
                         Case{12 + 8 * 4, G64HeaderStatus::ok}}) {
        const Bytes cut(g64.begin(), g64.begin() + static_cast<std::ptrdiff_t>(c.size));
        const G64Image image = read_g64(cut);
        EXPECT_EQ(image.header, c.header) << c.size << " bytes";
        EXPECT_EQ(image.slots.size(), c.header == G64HeaderStatus::ok ? 4u : 0u) << c.size << " bytes";
    }
    // All four slots then point past the end of the 44 bytes.
    const Bytes tables_only(g64.begin(), g64.begin() + 12 + 8 * 4);
    EXPECT_EQ(read_g64(tables_only).slots[0].status, G64SlotStatus::offset_outside_file);
}

TEST(G64Reader, SpeedEntries)
{
    const Bytes base = small_g64();
    const std::size_t tables_end = 12 + 8 * 4;
    struct Case {
        std::uint32_t speed;
        G64SpeedStatus status;
    };
    // Values 0 to 3 are zones. A larger one is a file offset and must lie from 44, the first byte
    // past the tables, to size - 1; 4, 43, size and 0xFFFFFFFF fall outside that range.
    for (const Case c : {Case{0, G64SpeedStatus::zone}, Case{3, G64SpeedStatus::zone},
                         Case{4, G64SpeedStatus::bad_speed_block},
                         Case{static_cast<std::uint32_t>(tables_end - 1), G64SpeedStatus::bad_speed_block},
                         Case{static_cast<std::uint32_t>(tables_end), G64SpeedStatus::speed_block},
                         Case{static_cast<std::uint32_t>(base.size() - 1), G64SpeedStatus::speed_block},
                         Case{static_cast<std::uint32_t>(base.size()), G64SpeedStatus::bad_speed_block},
                         Case{0xFFFFFFFF, G64SpeedStatus::bad_speed_block}}) {
        Bytes g64 = base;
        // The first argument is the slot count, because the speed table starts behind all the
        // offsets: slot 2's entry is at 12 + 4 * 4 + 4 * 2 = 36.
        fixture::put_le32(g64, fixture::g64_speed_entry(4, 2), c.speed);
        const G64Image image = read_g64(g64);
        EXPECT_EQ(g64_speed_status(image, image.slots[2]), c.status) << c.speed;
    }
}

TEST(G64Reader, RecordsLongerThanABlockAreNotDecoded)
{
    const Bytes long_track = fixture::regular_track(1, ID, 8193);
    const Bytes fits = fixture::regular_track(1, ID, 8192);
    // The header's maximum is raised to 8193 so that the long record passes the length check and
    // only the decoder's limit of 8192 applies.
    const Bytes g64 = fixture::build_g64({{long_track, 3}, {}, {fits, 3}}, 8193);
    const G64Image image = read_g64(g64);
    EXPECT_TRUE(g64_decodable(image.slots[2]));
    EXPECT_FALSE(g64_decodable(image.slots[0]));
    EXPECT_EQ(image.slots[0].status, G64SlotStatus::present);
    auto prepared = std::make_unique<PreparedTrack>();
    EXPECT_EQ(prepare_g64_track(image, 1, *prepared), G64TrackState::too_long);
    EXPECT_EQ(prepared->length, 0u);
    EXPECT_EQ(prepare_g64_track(image, 2, *prepared), G64TrackState::decoded);
    EXPECT_EQ(prepared->length, 8192u);
    // Track 3 would be slot 4 of an image with three slots, so it counts as absent.
    EXPECT_EQ(prepare_g64_track(image, 3, *prepared), G64TrackState::absent);
    EXPECT_EQ(g64_full_track_revolutions(image)[0]->size(), 8193u);
}

// The disk ID: track 18's sector 0 header in slot 34 laid twice, else the
// majority of sound headers, else none.
TEST(G64Disk, DiskId)
{
    const DiskId other = {0x30, 0x31};
    // Puts the i-th track that g64_tracks lists into slot 2 * i, which fits only images whose
    // tracks run on from 1 without gaps or half tracks, as those used here do. The replaced slot
    // keeps its speed.
    auto with_track = [](Bytes g64, int track, const Bytes& revolution) {
        std::vector<fixture::G64Track> tracks = fixture::g64_tracks(g64);
        std::vector<fixture::G64Slot> slots(84);
        for (std::size_t i = 0; i < tracks.size(); ++i)
            slots[2 * i] = {tracks[i].revolution, tracks[i].speed};
        slots[static_cast<std::size_t>(2 * (track - 1))].revolution = revolution;
        return fixture::build_g64(slots);
    };
    const Bytes t18 = fixture::regular_track(18, ID);
    // Sector 0's header block begins 5 bytes in: a start 8 bytes in cuts it
    // across the wrap.
    const Bytes across_wrap = fixture::rotated(t18, 8);
    Bytes no_sector0 = t18;
    // Blanks sector 0 with gap bytes and keeps the length, so track 18's other headers stay. They
    // count only towards the majority and do not stand in for sector 0's.
    std::fill_n(no_sector0.begin(), SECTOR_IMAGE_SIZE, GAP_BYTE);
    struct Case {
        const char* name;
        Bytes g64;
        DiskId id;
        IdSource source;
    };
    Bytes mixed = fixture::disk_g64(ID);
    // 17 * 21 = 357 headers then carry `other`, against 7 * 19 + 6 * 18 + 5 * 17 = 326 on tracks
    // 18 to 35. The case below also removes track 18, since otherwise its sector 0 would decide
    // and the count would not matter.
    for (int t = 1; t <= 17; ++t) // 17 tracks of 21 sectors outnumber 18 of fewer
        mixed = with_track(mixed, t, fixture::regular_track(t, other));
    const std::vector<Case> cases = {
        {"track 18", fixture::disk_g64(ID), ID, IdSource::track18},
        {"header across the wrap", with_track(fixture::disk_g64(ID), 18, across_wrap), ID, IdSource::track18},
        {"no sector 0 on track 18", with_track(fixture::disk_g64(ID), 18, no_sector0), ID, IdSource::majority},
        {"killer track 18", with_track(fixture::disk_g64(ID), 18, Bytes(7142, 0xFF)), ID, IdSource::majority},
        {"majority of headers", with_track(mixed, 18, Bytes(7142, 0xFF)), other, IdSource::majority},
        {"no header at all", fixture::build_g64({{Bytes(7692, 0x55), 3}}), {0, 0}, IdSource::none},
    };
    // Both buffers serve every case, so anything left over from an earlier image would show, above
    // all in the last case, which must find no ID.
    auto prepared = std::make_unique<PreparedTrack>();
    auto census = std::make_unique<Census>();
    for (const auto& c : cases) {
        const FoundId found = g64_disk_id(read_g64(c.g64), *prepared, *census);
        EXPECT_EQ(found.id, c.id) << c.name;
        EXPECT_EQ(found.source, c.source) << c.name << ": " << id_source_name(found.source);
    }
}

TEST(G64Disk, SectorsAndTheFortyTrackRule)
{
    auto prepared = std::make_unique<PreparedTrack>();
    auto census = std::make_unique<Census>();
    auto disk = std::make_unique<G64Disk>();

    // The image's bytes are a temporary that lives to the end of this statement, long enough for
    // the decode that reads through views into them. The same `disk` takes all three decodes, so
    // each must overwrite what the last one left.
    decode_g64_disk(read_g64(fixture::disk_g64(ID, 40)), *disk, *prepared, *census);
    EXPECT_TRUE(disk->extended);
    EXPECT_EQ(disk->tracks(), 40);
    for (int t = 1; t <= 40; ++t) {
        EXPECT_EQ(disk->state[static_cast<std::size_t>(t)], G64TrackState::decoded) << t;
        const TrackSectors& ts = disk->track[static_cast<std::size_t>(t)];
        ASSERT_EQ(ts.count, fixture::sector_count(t));
        for (int s = 0; s < ts.count; ++s) {
            const auto i = static_cast<std::size_t>(s);
            EXPECT_EQ(ts.decode[i].code, SectorErrorCode::sector_ok) << t << "/" << s;
            const SectorBuffer b = fixture::disk_data_block(t, s);
            EXPECT_TRUE(std::equal(ts.data[i].begin(), ts.data[i].end(), b.begin() + 1)) << t << "/" << s;
        }
    }

    // Tracks 36 to 40 holding track 35's revolution name another track.
    std::vector<fixture::G64Slot> slots(84);
    // min(t, 35) gives tracks 36 to 40 headers that say 35. Every slot has speed 0, because only
    // the 40-track rule is checked on this image.
    for (int t = 1; t <= 40; ++t)
        slots[static_cast<std::size_t>(2 * (t - 1))] = {fixture::regular_track(std::min(t, 35), ID), 0};
    decode_g64_disk(read_g64(fixture::build_g64(slots)), *disk, *prepared, *census);
    EXPECT_FALSE(disk->extended);
    EXPECT_EQ(disk->tracks(), 35);

    // A 35-track disk: tracks 36 to 40 absent, every sector no_sync.
    decode_g64_disk(read_g64(fixture::disk_g64(ID, 35)), *disk, *prepared, *census);
    EXPECT_FALSE(disk->extended);
    EXPECT_EQ(disk->state[36], G64TrackState::absent);
    // The first decode filled track 36 with good sectors, so no_sync and the blank block here show
    // that later decodes replaced them.
    EXPECT_EQ(disk->track[36].decode[0].code, SectorErrorCode::no_sync);
    EXPECT_TRUE(std::equal(disk->track[36].data[0].begin(), disk->track[36].data[0].end(), blank_data_block.begin() + 1));
}

} // namespace
