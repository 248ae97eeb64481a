// The messages with which the D64 converter stops while it reads a dump,
// in their historical wording, which scripts match ("G64 image": the dump
// was once taken for one), and the rule that gives the one for track 18's
// block. The report on a dump foresees them with the same texts.
#pragma once

#include "dump/disk_id.hpp"

namespace support {

// A block of the walk, or the block the track-18 rule takes, is not in the
// dump whole.
inline constexpr const char* READ_TRACK_FAILED = "Cannot read track from G64 image.\n";
// The track-18 rule's block holds no header block of track 18 sector 0.
inline constexpr const char* NO_DIRECTORY_SECTOR = "Cannot find directory sector.\n";

// The message the D64 converter stops with for what track 18's block gave,
// or null when it gave the ID.
const char* track18_stop_message(rawdump::Track18IdStatus status);

} // namespace support
