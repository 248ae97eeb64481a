// The sectors of a dump's disk, decoded from the blocks chosen for its
// full tracks (slots.hpp) as a D64 image keeps them.
//
// The sectors are decoded against one disk ID: the one of track 18's
// sector 0 header in the block chosen for half track 36, else the one
// most sound headers of the full tracks carry. Each track is prepared once
// from its block, as the D64 converter prepares it, and decoded sector by
// sector with decode_sector; a track without a block decodes as an
// unformatted one (every sector no_sync, the blank data block).
#pragma once

#include <array>

#include "dump/disk_id.hpp"
#include "dump/dump.hpp"
#include "dump/slots.hpp"
#include "gcr/geometry.hpp"
#include "gcr/merge.hpp"
#include "gcr/sector.hpp"

namespace rawdump {

struct DiskSectors {
    gcr::FoundId id;
    // Some track from 36 to 40 holds a sound header of its own
    // (holds_own_header): the disk uses the extended tracks.
    bool extended = false;
    // Tracks 1 to 40, indexed by the track number (entry 0 unused).
    std::array<gcr::TrackSectors, gcr::HIGHEST_DECODED_TRACK + 1> track;
};

// Settles the disk ID and decodes every sector of tracks 1 to 40 from the
// blocks `blocks` chose for the full tracks.
// REQUIRES: read_dump_header(dump) == ok.
void decode_disk_sectors(DumpView dump, const SlotBlocks& blocks, DiskSectors& out);

// What tells the disk of a decoded dump, for the rule that several reads
// are of one disk (one_disk): the ID its sectors were decoded against
// (nothing when it came from nowhere), and the disk name of track 18
// sector 0 when that sector is good.
gcr::ReadIdentity disk_identity(const DiskSectors& sectors);

} // namespace rawdump
