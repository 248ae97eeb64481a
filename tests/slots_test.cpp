// The block chosen for each G64 slot: the first block whose track-table
// pair names the slot's half track, or the walk's blocks when the table
// names none.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dump/slots.hpp"
#include "fixture.hpp"

namespace {

using fixture::Bytes;
using Chosen = std::vector<std::pair<std::size_t, std::optional<std::size_t>>>; // slot, block

// A dump of `blocks` blocks whose table lists `half_tracks` (0 beyond them).
Bytes dump_of(const std::vector<std::uint8_t>& half_tracks, std::size_t blocks)
{
    std::vector<fixture::DumpBlock> list;
    for (std::size_t k = 0; k < blocks; ++k)
        list.push_back({k < half_tracks.size() ? half_tracks[k] : std::uint8_t{0}, 0, Bytes(TRACK_BLOCK_SIZE, 0x55)});
    Bytes dump = fixture::build_dump(list);
    for (std::size_t k = blocks; k < half_tracks.size(); ++k)
        dump[TRACK_TABLE_OFFSET + 2 * k] = half_tracks[k];
    return dump;
}

TEST(SlotBlocks, FirstBlockNamingEachHalfTrack)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> table;
        std::size_t blocks;
        bool by_walk;
        Chosen expected; // the slots named; every other slot has no block
    };
    const std::vector<Case> cases = {
        {"whole tracks", {2, 4, 6}, 3, false, {{0, 0}, {2, 1}, {4, 2}}},
        {"every half track", {2, 3, 4, 5}, 4, false, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"a half track read twice: the first read", {2, 3, 3, 4}, 4, false, {{0, 0}, {1, 1}, {2, 3}}},
        {"out of order", {6, 2, 4}, 3, false, {{0, 1}, {2, 2}, {4, 0}}},
        {"half tracks 85 and 86: 86 has no slot", {85, 86, 2}, 3, false, {{0, 2}, {83, 0}}},
        {"a named block past the dump's end", {2, 4, 6}, 2, false, {{0, 0}, {2, 1}, {4, std::nullopt}}},
        {"only pair 1 names one", {0, 36}, 2, false, {{34, 1}}},
        {"a blank table: the walk passes a block at every track", {}, 4, true, {{0, 1}, {2, 3}}},
        {"a table of 0xFF: the walk takes every block", std::vector<std::uint8_t>(120, 0xFF), 3, true,
         {{0, 0}, {2, 1}, {4, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes dump = dump_of(c.table, c.blocks);
        const SlotBlocks chosen = choose_slot_blocks(DumpView{dump});
        EXPECT_EQ(chosen.by_walk, c.by_walk);
        std::vector<std::optional<std::size_t>> expected(G64_TRACK_SLOTS);
        for (const auto& [slot, block] : c.expected)
            expected[slot] = block;
        for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot)
            EXPECT_EQ(chosen.block[slot], expected[slot]) << "slot " << slot;
    }
}

} // namespace
