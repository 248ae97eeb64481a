// The checks of a G64 image from any writer: what common readers refuse,
// and what a user of the image should know.
//
// Refused by common readers when broken: the signature; version 0; a slot
// count from 1 to G64_MAX_SLOTS; every offset 0 or inside the file past the
// tables; every record's length from 1 to the header's largest track size,
// the record inside the file; every speed entry a zone 0 to 3, or above 3
// the offset of a speed block inside the file past the tables (an entry
// above 3 that is none makes some readers refuse the whole image).
//
// Notes: a speed block in place of a zone (some readers refuse the whole
// image for any entry above 3); two slots sharing one record; a full
// track's revolution more than 3 % longer than its standard zone holds
// (too long to write back at that speed: expected on protected disks); a
// full track too long to decode; and, on tracks 1 to 35 (1 to 40 when a
// D64 of the disk keeps 40 tracks), every sector whose code is not 1
// against the disk ID as g64_disk.hpp finds it, consecutive sectors of a
// track with the same code in one finding.
#pragma once

#include <cstddef>
#include <string>

#include "gcr/finding.hpp"
#include "gcr/g64_reader.hpp"

namespace gcr {

// A revolution may run this many percent over its zone's capacity before
// it is too long to write back at that zone's speed.
inline constexpr int G64_LONG_TRACK_PERCENT = 3;

// The findings of `image`, in this order: header and tables, each slot's
// record and speed entry in slot order, shared records, long tracks, then
// the sectors in D64 order. None for a sound image of a sound disk.
// Decodes the disk once; reads only inside the image.
Findings check_g64(const G64Image& image);

// How findings name a slot: "slot 34 (track 18)", "slot 35 (track 18.5)".
std::string g64_slot_name(std::size_t slot);

} // namespace gcr
