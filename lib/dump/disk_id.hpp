// The disk ID of a dump: where the D64 converter takes it (track 18), and
// the rule for a dump whose track 18 does not give it (the ID most sound
// headers of the disk carry).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "dump/dump.hpp"
#include "gcr/census.hpp"
#include "gcr/id_tally.hpp"
#include "gcr/sector.hpp"
#include "gcr/track.hpp"

namespace rawdump {

// What the block the track-18 rule takes gives the D64 converter: the ID of
// its first header block of track 18 sector 0 (read_disk_id), or why there
// is none: the block is not in the dump whole, or it holds no such header.
enum class Track18IdStatus { found, block_missing, no_header };
struct Track18Id {
    std::size_t block = 0; // the block the rule takes
    Track18IdStatus status = Track18IdStatus::block_missing;
    gcr::DiskId id{};      // when found
};
// REQUIRES: read_dump_header(dump) == ok.
Track18Id read_track18_id(DumpView dump);

// The ID read_track18_id finds, or nothing.
// REQUIRES: read_dump_header(dump) == ok.
std::optional<gcr::DiskId> track18_disk_id(DumpView dump);

// The ID that most sound header blocks carry in the revolutions of
// `blocks` (those present, in order), the first met among equals; nothing
// when no sound header is found. `track` and `census` are work space.
std::optional<gcr::DiskId> majority_disk_id(std::span<const std::optional<gcr::BlockView>> blocks,
                                            gcr::PreparedTrack& track, gcr::Census& census);

// The same over the blocks the walk takes for tracks 1 to 42, up to the
// first one missing.
// REQUIRES: read_dump_header(dump) == ok.
std::optional<gcr::DiskId> majority_disk_id(DumpView dump, gcr::PreparedTrack& track, gcr::Census& census);

// The disk ID as the readers of a dump settle it: the ID of the first header
// of track 18 sector 0 in `track18` (read_disk_id), else the majority of
// the sound headers in `full_tracks`, else 00 00 from nowhere.
gcr::FoundId find_disk_id(std::optional<gcr::BlockView> track18, std::span<const std::optional<gcr::BlockView>> full_tracks,
                         gcr::PreparedTrack& track, gcr::Census& census);

} // namespace rawdump
