// The G64 checks: every rule broken on its own in an otherwise sound image
// gives exactly its finding, and a sound image gives none.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"
#include "gcr/g64_check.hpp"

namespace {

using fixture::Bytes;

const DiskId ID = {0x41, 0x42};

// Joins the findings into one line each, "rule | where", with " | refused" added when the flag is
// set. Comparing this text with a case's expected string checks the rule, the place, the flag, the
// number of findings and their order at once; no findings give the empty string.
std::string text(const Findings& findings)
{
    std::string s;
    for (const auto& f : findings)
        s += f.rule + " | " + f.where + (f.refused ? " | refused" : "") + "\n";
    return s;
}

// The fixture disk's G64 with the slots changed by `change`.
Bytes disk_with(const std::function<void(std::vector<fixture::G64Slot>&)>& change, int tracks = 35,
                std::size_t max_track_size = 7928)
{
    // Even indexes hold full tracks and odd ones half tracks: track 1 is slot 0, track 35 slot 68,
    // track 42 slot 82. Slots left untouched stay empty.
    std::vector<fixture::G64Slot> slots(84);
    for (int t = 1; t <= tracks; ++t)
        slots[static_cast<std::size_t>(2 * (t - 1))] = {fixture::regular_track(t, ID),
                                                        static_cast<std::uint32_t>(fixture::zone_of_track(t))};
    // Runs before the image is built, so it may replace a revolution or resize the whole list, and
    // build_g64 works from the result. The poke helpers instead alter bytes of a finished image
    // and leave the rest as it was.
    change(slots);
    return fixture::build_g64(slots, max_track_size);
}

// Takes the image by value, so each case edits its own copy of `sound`, and calls can be nested to
// change two places, as the record past the end does.
Bytes poke32(Bytes g64, std::size_t at, std::uint32_t value)
{
    fixture::put_le32(g64, at, value);
    return g64;
}

Bytes poke16(Bytes g64, std::size_t at, std::uint32_t value)
{
    fixture::put_le16(g64, at, value);
    return g64;
}

Bytes poke8(Bytes g64, std::size_t at, std::uint8_t value)
{
    g64.at(at) = value;
    return g64;
}

// Returns a reference into `slots`, so assigning to its revolution changes the disk being built; a
// resize of the vector would invalidate it. Only full tracks can be reached: track 38 is slot 74,
// empty on a 35-track disk until a case fills it.
std::vector<fixture::G64Slot>::reference track_slot(std::vector<fixture::G64Slot>& slots, int track)
{
    return slots[static_cast<std::size_t>(2 * (track - 1))];
}

TEST(G64Check, EachRuleOnItsOwn)
{
    const Bytes sound = fixture::disk_g64(ID);
    const std::size_t size = sound.size();
    // The names follow the track numbers, not the slots: track 2's entry is slot 2's, because slot
    // 1 belongs to track 1.5.
    const std::uint32_t record_1 = fixture::get_le32(sound, fixture::g64_offset_entry(0));
    const std::uint32_t record_2 = fixture::get_le32(sound, fixture::g64_offset_entry(2));
    const std::string file = ", file " + std::to_string(size) + " bytes";
    // A refused slot 2 leaves track 2 without a revolution, so its 21 sectors add a second finding
    // after the refusal. Slot 1 is a half track, and refusing it adds none.
    const std::string track2_gone = "sector with an error code | track 2 sectors 0 to 20: code 3 (no sync)\n";
    SectorBuffer bad_data = fixture::disk_data_block(10, 3);
    // Flips one bit and leaves the block's checksum as it was, which gives code 5 for sector 3
    // alone.
    bad_data[100] ^= 0x01;
    struct Case {
        const char* name;
        Bytes g64;
        std::string findings;
    };
    // Many numbers sit on the edge of a rule. A record at size - 1000 with length 999 needs 2 +
    // 999 = 1001 bytes, one more than remain. Zone 3 holds 7692 bytes and 3 % more is 7922.76, so
    // 7922 gives no finding and 7923 does. Speed entry 700 lies past the tables' end at 684, while
    // 5 lies inside the header. The 8193-byte track needs the maximum raised to 8193, or its
    // length would be refused first.
    const std::vector<Case> cases = {
        {"sound", sound, ""},
        {"signature", poke8(sound, 0, 'g'), "signature is not GCR-1541 | header | refused\n"},
        {"version 1", poke8(sound, 8, 1), "version is not 0 | header: version 1 | refused\n"},
        {"header cut short", Bytes(sound.begin(), sound.begin() + 11), "header cut short | file: 11 bytes | refused\n"},
        {"tables past the end", Bytes(sound.begin(), sound.begin() + 600),
         "tables run past the end of the file | header: 84 slots need 684 bytes, file 600 | refused\n"},
        {"no slots", fixture::build_g64({}),
         "slot count not 1 to 168 | header: 0 slots | refused\n"
         "sector with an error code | track 1 sectors 0 to 20: code 3 (no sync)\n" // and every track on, cut below
        },
        {"169 slots", disk_with([](auto& s) { s.resize(169); }),
         "slot count not 1 to 168 | header: 169 slots | refused\n"},
        {"half track offset outside the file", poke32(sound, fixture::g64_offset_entry(1), static_cast<std::uint32_t>(size)),
         "offset outside the file | slot 1 (track 1.5): offset " + std::to_string(size) + file + " | refused\n"},
        {"track offset into the tables", poke32(sound, fixture::g64_offset_entry(2), 300),
         "offset into the header or tables | slot 2 (track 2): offset 300, tables end at 684 | refused\n" + track2_gone},
        {"length field past the end", poke32(sound, fixture::g64_offset_entry(2), static_cast<std::uint32_t>(size - 1)),
         "length past the end of the file | slot 2 (track 2): offset " + std::to_string(size - 1) + file +
             " | refused\n" + track2_gone},
        {"length 0", poke32(sound, record_2, 0),
         "length 0 | slot 2 (track 2): offset " + std::to_string(record_2) + " | refused\n" + track2_gone},
        {"length above the maximum", poke32(sound, record_2, 7929),
         "length above the header's maximum | slot 2 (track 2): length 7929, maximum 7928 | refused\n" + track2_gone},
        {"record past the end",
         // in the 0xFF behind the last record's revolution
         poke16(poke32(sound, fixture::g64_offset_entry(2), static_cast<std::uint32_t>(size - 1000)), size - 1000, 999),
         "record past the end of the file | slot 2 (track 2): offset " + std::to_string(size - 1000) +
             ", length 999" + file + " | refused\n" + track2_gone},
        {"speed entry 5", poke32(sound, fixture::g64_speed_entry(84, 0), 5),
         "speed entry above 3 is no speed block inside the file past the tables | slot 0 (track 1): speed entry 5" +
             file + " | refused\n"},
        {"speed block", poke32(sound, fixture::g64_speed_entry(84, 0), 700),
         "speed block in place of a zone (some readers refuse the image) | slot 0 (track 1): speed entry 700\n"},
        {"two slots share a record", poke32(sound, fixture::g64_offset_entry(1), record_1),
         "slots share one record | slot 0 (track 1) and slot 1 (track 1.5)\n"},
        {"killer track", disk_with([](auto& s) { track_slot(s, 20).revolution = Bytes(7142, 0xFF); }),
         "sector with an error code | track 20 sectors 0 to 18: code 3 (no sync)\n"},
        {"3 % longer fits", disk_with([](auto& s) { track_slot(s, 1).revolution = fixture::regular_track(1, ID, 7922); }), ""},
        {"over 3 % longer",
         disk_with([](auto& s) { track_slot(s, 1).revolution = fixture::regular_track(1, ID, 7923); }),
         "revolution over 3% longer than its zone holds | track 1: 7923 bytes, zone 3 holds 7692\n"},
        {"too long to decode",
         disk_with([](auto& s) { track_slot(s, 31).revolution = fixture::regular_track(31, ID, 8193); }, 35, 8193),
         "revolution over 3% longer than its zone holds | track 31: 8193 bytes, zone 0 holds 6250\n"
         "revolution longer than 8192 bytes not decoded | track 31: 8193 bytes\n"},
        {"one bad sector",
         disk_with([&](auto& s) {
             std::vector<Bytes> sectors;
             // The other 20 sectors hold what the regular disk has there, and the length stays
             // zone 3's 7692, so no second rule is touched.
             for (int i = 0; i < fixture::sector_count(10); ++i)
                 sectors.push_back(fixture::sector_image(i == 3 ? bad_data : fixture::disk_data_block(10, i), 10, i, ID));
             track_slot(s, 10).revolution = fixture::track_from_sectors(sectors, 7692);
         }),
         "sector with an error code | track 10 sector 3: code 5 (data checksum)\n"},
        {"junk on track 38 of a 35-track disk",
         disk_with([](auto& s) { track_slot(s, 38).revolution = fixture::syncless_noise(6250, 1); }), ""},
        {"killer track 38 of a 40-track disk",
         disk_with([](auto& s) { track_slot(s, 38).revolution = Bytes(6250, 0xFF); }, 40),
         "sector with an error code | track 38 sectors 0 to 16: code 3 (no sync)\n"},
    };
    for (const auto& c : cases) {
        std::string got = text(check_g64(read_g64(c.g64)));
        // The inner find ends the first line and the outer one the second, so the two lines this
        // case expects are kept with their newlines.
        if (std::string(c.name) == "no slots") // every track is missing: the first of them will do
            got = got.substr(0, got.find('\n', got.find('\n') + 1) + 1);
        EXPECT_EQ(got, c.findings) << c.name;
    }
}

} // namespace
