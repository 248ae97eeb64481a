// The disk ID of a dump: where the D64 converter takes it (track 18), and
// the rule for a dump whose track 18 does not give it (the ID most sound
// headers of the disk carry).
#pragma once

#include <optional>

#include "dump/dump.hpp"
#include "gcr/census.hpp"
#include "gcr/sector.hpp"
#include "gcr/track.hpp"

namespace rawdump {

// The ID of the first header block of track 18 sector 0 in the block the
// track-18 rule takes (read_disk_id), or nothing when that block is not in
// the dump whole or holds no such header.
// REQUIRES: read_dump_header(dump) == ok.
std::optional<gcr::DiskId> track18_disk_id(DumpView dump);

// The ID that most sound header blocks carry in the revolutions of the
// blocks the walk takes for tracks 1 to 42 (up to the first one missing),
// the first met among equals; nothing when no sound header is found.
// `track` and `census` are work space.
// REQUIRES: read_dump_header(dump) == ok.
std::optional<gcr::DiskId> majority_disk_id(DumpView dump, gcr::PreparedTrack& track, gcr::Census& census);

} // namespace rawdump
