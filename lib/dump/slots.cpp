// Choosing each slot's block: one pass over the track table, or the walk.
#include "dump/slots.hpp"

#include <cassert>

namespace rawdump {

SlotBlocks choose_slot_blocks(DumpView dump)
{
    assert(read_dump_header(dump) == DumpHeaderStatus::ok);
    SlotBlocks chosen;
    std::array<bool, gcr::G64_TRACK_SLOTS> named{};
    for (std::size_t k = 0; k < TABLE_BLOCKS; ++k) {
        const int half_track = track_pair(dump, k).half_track;
        if (half_track < FIRST_SLOT_HALF_TRACK || half_track > LAST_SLOT_HALF_TRACK)
            continue;
        const auto slot = static_cast<std::size_t>(half_track - FIRST_SLOT_HALF_TRACK);
        if (named[slot])
            continue;
        // The claim is recorded even if the block is cut off, so a later pair with the same half
        // track cannot take the slot.
        named[slot] = true;
        if (dump_block(dump, k))
            chosen.block[slot] = k;
    }
    // Claims are tested here, not chosen blocks: a table naming only cut-off blocks leaves its
    // slots empty and does not fall back to the walk.
    for (const bool n : named)
        if (n)
            return chosen;

    chosen.by_walk = true;
    TrackWalk walk;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        // The walk keeps its place between calls, so tracks must be read in ascending order. Track
        // 18 fills slot 34, and odd slots stay empty.
        const TrackRead read = read_track_block(dump, walk, t);
        if (read.bytes)
            chosen.block[gcr::g64_slot_of_track(t)] = read.block;
    }
    return chosen;
}

std::optional<gcr::BlockView> slot_block(DumpView dump, const SlotBlocks& blocks, std::size_t slot)
{
    assert(slot < gcr::G64_TRACK_SLOTS);
    if (!blocks.block[slot])
        return std::nullopt;
    return dump_block(dump, *blocks.block[slot]);
}

} // namespace rawdump
