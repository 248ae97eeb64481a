// Reading a G64 image from any writer, bounds-checked: the header, the
// offset and speed tables, and each slot's track record.
//
// The whole file is in memory and every read stays inside it, whatever
// its fields say. A slot's record is used only when it lies wholly inside
// the file, past the header and tables, with a length from 1 to the
// header's largest track size; any other slot counts as holding no track,
// and its status says why. The reader judges nothing else: the checks
// (g64_check.hpp) tell what a reader would refuse. Nothing here prints or
// keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gcr/g64_format.hpp"
#include "gcr/sync.hpp"

namespace gcr {

// What a slot holds.
enum class G64SlotStatus {
    present,              // a record of 1 to the maximum bytes, wholly in the file
    empty,                // offset 0: no track
    offset_outside_file,  // the offset is at or past the file's end
    offset_into_tables,   // the offset points into the header or the tables
    length_past_end,      // the record's 2-byte length runs past the file's end
    length_zero,          // a record of no bytes
    length_above_maximum, // longer than the header's largest track size
    record_past_end,      // the revolution runs past the file's end
};
// The reason as reports give it: "present", "empty slot", "offset outside
// the file", "offset into the header or tables", "length past the end of
// the file", "length 0", "length above the header's maximum", "record past
// the end of the file".
const char* g64_slot_status_text(G64SlotStatus status);

// What a slot's speed entry is: a zone (0 to 3), or above 3 the offset of a
// speed block, which must lie inside the file past the tables.
enum class G64SpeedStatus { zone, speed_block, bad_speed_block };

struct G64Slot {
    std::uint32_t offset = 0;
    std::uint32_t speed = 0;
    G64SlotStatus status = G64SlotStatus::empty;
    // The record's length as stored, when its two bytes are in the file
    // past the tables; 0 otherwise.
    std::size_t length = 0;
    // The revolution, `length` bytes of the file; empty unless present.
    std::span<const std::uint8_t> revolution;
};

// Whether the header and tables could be read.
enum class G64HeaderStatus {
    ok,
    short_header,    // fewer than G64_HEADER_SIZE bytes
    tables_past_end, // the tables of the header's slot count run past the end
};

struct G64Image {
    std::span<const std::uint8_t> bytes;
    G64HeaderStatus header = G64HeaderStatus::short_header;
    // Header fields, as stored (when the header is there).
    bool signature = false; // the first 8 bytes are "GCR-1541"
    std::uint8_t version = 0;
    std::size_t slot_count = 0;
    std::size_t max_track_size = 0;
    // Where the records may begin: past the header and both tables.
    std::size_t tables_end = 0;
    // One entry per slot of the header's count when the header is ok.
    std::vector<G64Slot> slots;
};

// True when `bytes` begin with the G64 signature "GCR-1541".
bool has_g64_signature(std::span<const std::uint8_t> bytes);

// Reads the header, the tables and every slot of the image in `bytes`
// (the whole file), which must outlive the result. Reads only inside
// `bytes`, whatever the offsets and lengths say; never fails otherwise:
// a header or tables cut short show in `header`, with no slots.
G64Image read_g64(std::span<const std::uint8_t> bytes);

// The speed entry of `slot`.
G64SpeedStatus g64_speed_status(const G64Image& image, const G64Slot& slot);

// The slot of full track `track`, or null when the image has fewer slots.
// REQUIRES: track >= FIRST_TRACK.
const G64Slot* g64_track_slot(const G64Image& image, int track);

// A present record of at most TRACK_BLOCK_SIZE bytes is decoded as the
// converters decode a measured revolution (prepare_revolution); a longer
// one is not decoded at all.
bool g64_decodable(const G64Slot& slot);

} // namespace gcr
