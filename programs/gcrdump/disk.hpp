// An input as gcrdump's commands see it: for every G64 slot the
// revolution it holds, and the disk's sectors decoded from the full
// tracks. Every command works from this one value, whatever it writes and
// whether the input is a dump or a G64 image.
//
// From a dump, each slot takes its block and the revolution cut out of
// it; from a G64 image, each slot's record is its revolution already, and
// the sectors are decoded from the full tracks' records as the image's
// disk is read (gcr/g64_disk.hpp).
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
#include "input_source.hpp"

namespace gcrdump {

struct SlotRead {
    std::optional<std::size_t> block; // a dump's block chosen for the slot, when in the dump
    // The speed zone of that block's own track-table pair, or the G64
    // slot's speed entry when it names a zone; else the standard zone of a
    // full track and 0 for a half track.
    int zone = 0;
    // From a dump, one revolution as extract_track_cycle cuts and rotates
    // it (at most MAX_CYCLE_LENGTH bytes), empty when the slot has no block
    // or no revolution was found in it; from a G64 image, the slot's record
    // as it is (up to G64_LARGEST_STATED_SIZE bytes), empty when the slot
    // holds none.
    std::vector<std::uint8_t> revolution;
};

struct DecodedDisk {
    rawdump::SlotBlocks blocks; // a dump's; none for a G64 image
    std::array<SlotRead, gcr::G64_TRACK_SLOTS> slot;
    rawdump::DiskSectors sectors;
};

// What of a disk to decode: the slots' revolutions, the sectors, or both.
struct DecodeParts {
    bool revolutions = true;
    bool sectors = true;
};

// Decodes the parts asked for of `input` (as load_input gives it): of a
// dump, after choosing every slot's block.
void decode_disk(const LoadedInput& input, const DecodeParts& parts, DecodedDisk& disk);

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
