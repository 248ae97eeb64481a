// A dump as gcrdump's commands see it: for every G64 slot the block chosen
// for it and the revolution cut out of that block, and the disk's sectors
// decoded from the full tracks' blocks. Every command works from this one
// value, whatever it writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dump/disk_sectors.hpp"
#include "dump/dump.hpp"
#include "dump/slots.hpp"
#include "gcr/g64_format.hpp"

namespace gcrdump {

struct SlotRead {
    std::optional<std::size_t> block; // the block chosen for the slot, when in the dump
    // The speed zone of that block's own track-table pair; without a block,
    // the standard zone of a full track and 0 for a half track.
    int zone = 0;
    // One revolution as extract_track_cycle cuts and rotates it; empty
    // when the slot has no block or no revolution was found in it.
    std::vector<std::uint8_t> revolution;
};

struct DecodedDisk {
    rawdump::SlotBlocks blocks;
    std::array<SlotRead, gcr::G64_TRACK_SLOTS> slot;
    rawdump::DiskSectors sectors;
};

// What of a disk to decode: the slots' revolutions, the sectors, or both.
struct DecodeParts {
    bool revolutions = true;
    bool sectors = true;
};

// Chooses every slot's block and decodes the parts asked for.
// REQUIRES: read_dump_header(dump) == ok.
void decode_disk(rawdump::DumpView dump, const DecodeParts& parts, DecodedDisk& disk);

// What the user is warned of in how the disk was decoded, each warning
// without the program's and dump's names: the walk's blocks taken for the
// full tracks (and none for the half tracks, when the revolutions were
// decoded), and, when the sectors were, a disk ID that is not track 18's.
std::vector<std::string> decode_warnings(const DecodedDisk& disk, const DecodeParts& parts);

// True for the slots of full tracks (even slots: track 1, 2, ... 42).
constexpr bool is_full_track_slot(std::size_t slot)
{
    return slot % 2 == 0;
}
// The full track of an even slot.
constexpr int track_of_slot(std::size_t slot)
{
    return static_cast<int>(slot / 2) + gcr::FIRST_TRACK;
}

} // namespace gcrdump
