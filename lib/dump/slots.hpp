// Which block of a dump holds each half track: the blocks a G64 image's 84
// slots are filled from.
//
// Slot k of a G64 image stands for half track k + 2 in the track table's
// numbering (slot 0 track 1, slot 1 track 1.5, slot 34 track 18). A dump
// names the half track of every block in its track table, so each slot
// takes the first block whose pair names its half track. A table that
// names none of them (left blank, or filled with 0xFF) tells nothing of
// its blocks; the full tracks then take the blocks the walk takes, as the
// converters read such a dump, and the half tracks none.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "dump/dump.hpp"
#include "gcr/g64_format.hpp"

namespace rawdump {

// The half tracks a slot can stand for: 2 (track 1) to 85 (track 42.5).
inline constexpr int FIRST_SLOT_HALF_TRACK = gcr::g64_half_track_of_slot(0);
inline constexpr int LAST_SLOT_HALF_TRACK = gcr::g64_half_track_of_slot(gcr::G64_TRACK_SLOTS - 1);

struct SlotBlocks {
    // The block chosen for each slot, when it is in the dump whole; nothing
    // when no block is chosen or the chosen one is cut off by the dump's end
    // (then every later block is missing too).
    std::array<std::optional<std::size_t>, gcr::G64_TRACK_SLOTS> block{};
    // No pair names a half track 2 to 85: the full tracks' blocks are the walk's.
    bool by_walk = false;
};

// Chooses the block of every slot: the first of the TABLE_BLOCKS blocks the
// track table describes whose pair's half-track number is the slot's; when
// no pair names any half track 2 to 85, full track t takes the block that
// read_track_block takes for it and no half track takes one.
// REQUIRES: read_dump_header(dump) == ok.
SlotBlocks choose_slot_blocks(DumpView dump);

// The bytes of the block chosen for `slot`, or nothing.
// REQUIRES: read_dump_header(dump) == ok, slot < G64_TRACK_SLOTS.
std::optional<gcr::BlockView> slot_block(DumpView dump, const SlotBlocks& blocks, std::size_t slot);

} // namespace rawdump
