// The G64 image format: a disk as the drive's head sees it, one GCR
// revolution per half-track slot with its speed zone.
//
// A 12-byte header (signature, version, slot count, largest track size),
// an offset table and a speed table of one little-endian 32-bit value per
// slot, then the track records: a 16-bit little-endian length and the
// revolution, padded to the record's size. Slot k stands for half track
// k + 2 in a dump's numbering: slot 0 is track 1, slot 1 track 1.5, slot
// 2 (t - 1) full track t. An offset of 0 marks an empty slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gcr/geometry.hpp"

namespace gcr {

inline constexpr std::string_view G64_SIGNATURE = "GCR-1541";
inline constexpr std::uint8_t G64_VERSION = 0;
inline constexpr std::size_t G64_SIGNATURE_SIZE = 8;
// Header field positions.
inline constexpr std::size_t G64_VERSION_AT = 8, G64_SLOTS_AT = 9, G64_MAX_TRACK_SIZE_AT = 10;
inline constexpr std::size_t G64_HEADER_SIZE = 12;
// Bytes of one table entry and of a record's length field.
inline constexpr std::size_t G64_ENTRY_SIZE = 4;
inline constexpr std::size_t G64_LENGTH_SIZE = 2;

// 84 slots: every half track of the 42 full tracks.
inline constexpr std::size_t G64_TRACK_SLOTS = 2 * LAST_TRACK;
// The most slots a header's one byte can count that readers accept.
inline constexpr std::size_t G64_MAX_SLOTS = 168;
// The largest track size of the classic layout: 7928 bytes (0xF8 0x1E).
inline constexpr std::size_t G64_MAX_TRACK_SIZE = 7928;
inline constexpr std::size_t G64_TABLE_SIZE = G64_TRACK_SLOTS * G64_ENTRY_SIZE;
inline constexpr std::size_t G64_FIRST_TRACK_OFFSET = G64_HEADER_SIZE + 2 * G64_TABLE_SIZE;
inline constexpr std::size_t G64_TRACK_RECORD_SIZE = G64_LENGTH_SIZE + G64_MAX_TRACK_SIZE;
// The classic image: one fixed-size record per full track, in track order.
inline constexpr std::size_t G64_IMAGE_SIZE = G64_FIRST_TRACK_OFFSET + LAST_TRACK * G64_TRACK_RECORD_SIZE;

// Speed entries 0 to 3 name a zone; a larger one is the offset of a speed block.
inline constexpr std::uint32_t G64_HIGHEST_ZONE_ENTRY = 3;

// The slot of full track `track`, and the half track of slot `slot` in a
// dump's numbering (twice the track number).
constexpr std::size_t g64_slot_of_track(int track)
{
    return static_cast<std::size_t>(2 * (track - FIRST_TRACK));
}
constexpr int g64_half_track_of_slot(std::size_t slot)
{
    return static_cast<int>(slot) + 2 * FIRST_TRACK;
}

} // namespace gcr
