// Header and data blocks of the sectors of a track.
//
// On the disk every sector is two blocks of GCR groups, each behind its own
// sync mark: a header block that names the sector, its track and the disk
// ID, and, after a short gap, a data block with the sector's 256 bytes, a
// marker and a checksum. This module reads the disk ID from a track-18
// block, decodes one sector from a prepared track and builds the GCR image
// of a sector. Nothing here prints or keeps state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"
#include "gcr/track.hpp"

namespace gcr {

inline constexpr std::uint8_t HEADER_BLOCK_MARKER = 0x08;
inline constexpr std::uint8_t DATA_BLOCK_MARKER = 0x07;

// Header block: marker, checksum, sector, track, ID byte 1, ID byte 0, 0x0F, 0x0F.
inline constexpr std::size_t HEADER_BLOCK_SIZE = 8;
inline constexpr std::size_t HEADER_MARK = 0, HEADER_CHECKSUM = 1, HEADER_SECTOR = 2, HEADER_TRACK = 3,
                             HEADER_ID1 = 4, HEADER_ID0 = 5;
inline constexpr std::size_t HEADER_GCR_SIZE = 10;
inline constexpr std::uint8_t HEADER_FILL = 0x0F;
// Data block: marker, 256 data bytes, checksum, two trailing bytes.
inline constexpr std::size_t SECTOR_BUFFER_SIZE = 260;
inline constexpr std::size_t SECTOR_DATA_SIZE = 256;
inline constexpr std::size_t DATA_MARK = 0, DATA_FIRST = 1, DATA_CHECKSUM = 257;
inline constexpr std::size_t DATA_GROUPS = SECTOR_BUFFER_SIZE / 4;
inline constexpr std::size_t DATA_GCR_SIZE = DATA_GROUPS * 5;
// What encode_sector writes: sync, header, gap, sync, data block, gap.
inline constexpr std::size_t SECTOR_SYNC_LENGTH = 5;
inline constexpr std::size_t HEADER_GAP_LENGTH = 9;
inline constexpr std::size_t DATA_GAP_LENGTH = 7;
inline constexpr std::uint8_t GAP_BYTE = 0x55;
inline constexpr std::size_t SECTOR_IMAGE_SIZE = SECTOR_SYNC_LENGTH + HEADER_GCR_SIZE + HEADER_GAP_LENGTH +
                                                 SECTOR_SYNC_LENGTH + DATA_GCR_SIZE + DATA_GAP_LENGTH;

// The disk's two ID bytes: [0] is the one a header block holds at its byte 5,
// [1] the one at its byte 4.
using DiskId = std::array<std::uint8_t, 2>;

using SectorBuffer = std::array<std::uint8_t, SECTOR_BUFFER_SIZE>;
using HeaderBlock = std::array<std::uint8_t, HEADER_BLOCK_SIZE>;

// Outcome of decode_sector; 1 to 11 are the error bytes of a D64 image.
enum class SectorErrorCode : int {
    track_out_of_range = 0,
    sector_ok = 1,
    header_not_found = 2,
    no_sync = 3,
    data_not_found = 4,
    data_checksum_error = 5,
    header_checksum_error = 9,
    id_mismatch = 11,
};

// Readable name of a code ("header not found", ...), for reports.
const char* sector_error_name(SectorErrorCode code);

// What decode_sector leaves in the sector buffer where decoding does not
// reach: marker 0x07, 0x4B, 255 bytes 0x01, checksum 0x4A, 0x01, 0x01.
extern const SectorBuffer blank_data_block;

// Decodes the HEADER_GCR_SIZE bytes at `gcr` (two groups) into `header`; an
// invalid code shows as a 0xFF byte. Reads nothing beyond those bytes.
void decode_header_block(const std::uint8_t* gcr, HeaderBlock& header);

// True when the checksum of `header` agrees with its sector, track and ID.
bool header_block_sound(const HeaderBlock& header);

// Scans `block` once from its first byte for the first header block of
// track 18 sector 0 (checksum not tested); on success stores its ID in
// `disk_id` and gives 1. Gives 0 and leaves `disk_id` when there is none, or
// when a sync ends fewer than 10 bytes before the block's end. Never reads
// beyond the block.
int read_disk_id(BlockView block, DiskId& disk_id);

// The same scan over any run of bytes: a G64 revolution laid twice back to
// back (PreparedTrack::copies), in which a header across the wrap is whole.
// Never reads beyond `bytes`.
int scan_disk_id(std::span<const std::uint8_t> bytes, DiskId& disk_id);

// What decoding one sector gave: its code, and the stretch without a sync
// mark that made it no_sync (the first one longer than MAX_SYNC_GAP in the
// walk over the revolution's two copies), 0 when that was not the reason.
struct SectorDecode {
    SectorErrorCode code = SectorErrorCode::sector_ok;
    int no_sync_distance = 0;
};

// One sector as one read of a disk gave it: its code and the 256 data
// bytes the decoding left (bytes 1 to 256 of the sector buffer). The
// bytes are the caller's. Several reads of a disk are merged and compared
// sector by sector in this form (merge.hpp, compare.hpp), whatever they
// were decoded from.
struct SectorRead {
    SectorErrorCode code = SectorErrorCode::sector_ok;
    std::span<const std::uint8_t, SECTOR_DATA_SIZE> data;
};

// Decodes sector `sector` of track `track` from the prepared revolution
// into `sector_buffer` and says which test, if any, failed, in this order:
// a track above 40 gives track_out_of_range and leaves the buffer
// untouched; fewer than two 0xFF bytes, or a stretch over MAX_SYNC_GAP
// bytes without a sync, give no_sync; then the header block is the first
// block behind a sync (at least 11 bytes before the copies' end) that is
// not a data block and names the wanted track and sector, else
// header_not_found; its marker (header_not_found), checksum
// (header_checksum_error) and ID (id_mismatch) are tested, then the data
// block behind the next sync, its marker (data_not_found) and checksum
// (data_checksum_error), the first failing test setting the code; a data
// block without its sync or cut off by the copies' end gives
// data_not_found whatever the header gave. The buffer holds the blank data
// block overlaid with whatever groups of the data block were decoded.
// An empty revolution gives no_sync.
SectorDecode decode_sector(const PreparedTrack& revolution, std::span<std::uint8_t, SECTOR_BUFFER_SIZE> sector_buffer,
                           int track, int sector, const DiskId& disk_id);

// Every sector of one track as a D64 image keeps it: what decoding gave,
// and the 256 data bytes decode_sector left in the sector buffer.
struct TrackSectors {
    int count = 0; // sectors_of_track(track)
    std::array<SectorDecode, MAX_SECTORS_PER_TRACK> decode{};
    std::array<std::array<std::uint8_t, SECTOR_DATA_SIZE>, MAX_SECTORS_PER_TRACK> data{};
};

// Decodes sectors 0 to sectors_of_track(track) - 1 of `track` from the
// prepared revolution against `disk_id` with decode_sector, in order.
// REQUIRES: FIRST_TRACK <= track <= HIGHEST_DECODED_TRACK.
void decode_track_sectors(const PreparedTrack& revolution, int track, const DiskId& disk_id, TrackSectors& out);

// Sector `sector` of a decoded track in the form the merge and compare
// rules take; its data is `track`'s.
// REQUIRES: 0 <= sector < track.count.
SectorRead sector_read(const TrackSectors& track, int sector);

// How many sectors of a decoded track are good (sector_ok).
int good_sectors(const TrackSectors& track);

// Writes the SECTOR_IMAGE_SIZE-byte GCR image of one sector: sync, header
// block for the low 8 bits of `track` and `sector` and `disk_id`, gap, sync,
// `data_block` coded as it is given (marker and checksum are the caller's),
// gap.
void encode_sector(std::span<const std::uint8_t, SECTOR_BUFFER_SIZE> data_block,
                   std::span<std::uint8_t, SECTOR_IMAGE_SIZE> out, int track, int sector, const DiskId& disk_id);

} // namespace gcr
