// Sector blocks: the disk ID of track 18, one sector decoded from a
// prepared track, and the GCR image of a sector.
//
// The decoder takes what the prepared track knows (the sync index, the
// stretch test, the header candidates by the sector and track they name)
// and does per sector only what belongs to that sector: one look-up for
// its header, one decoded header and data block.
#include "gcr/sector.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "gcr/codec.hpp"
#include "gcr/sync-internal.hpp"
#include "gcr/track-internal.hpp"

namespace gcr {
namespace {

constexpr std::uint8_t BLANK_FIRST_DATA_BYTE = 0x4B;
constexpr std::uint8_t BLANK_FILL = 0x01;
constexpr std::uint8_t BLANK_CHECKSUM = 0x4A;

constexpr SectorBuffer make_blank_data_block()
{
    SectorBuffer b{};
    for (auto& byte : b)
        byte = BLANK_FILL;
    b[DATA_MARK] = DATA_BLOCK_MARKER;
    b[DATA_FIRST] = BLANK_FIRST_DATA_BYTE;
    b[DATA_CHECKSUM] = BLANK_CHECKSUM;
    return b;
}

std::uint8_t xor_of(const std::uint8_t* first, const std::uint8_t* last)
{
    std::uint8_t x = 0;
    for (const std::uint8_t* p = first; p != last; ++p)
        x ^= *p;
    return x;
}

// The header search compares the GCR codes of sector and track directly,
// which is exact for values 0 to 254; any other value is looked for by
// decoding every candidate.
constexpr int LAST_EXACT_VALUE = GCR_INVALID - 1;

bool exact_names(int track, int sector)
{
    return track >= 0 && track <= LAST_EXACT_VALUE && sector >= 0 && sector <= LAST_EXACT_VALUE;
}

// The first candidate, in the order of the copies, whose decoded header is
// no data block and names `track` and `sector`; its header in `header`.
// Gives 2 * length when there is none.
std::size_t search_header_by_decoding(const PreparedTrack& t, int track, int sector, HeaderBlock& header)
{
    const std::size_t size = 2 * t.length;
    for (std::size_t at = next_sync_end(t.sync_ends.data(), size, 2); at != size;
         at = next_sync_end(t.sync_ends.data(), size, at + CANDIDATE_STEP)) {
        if (size - at < CANDIDATE_MIN_REMAINING)
            break;
        decode_header_block(t.copies.data() + at, header);
        if (header[HEADER_MARK] != DATA_BLOCK_MARKER && header[HEADER_SECTOR] == sector &&
            header[HEADER_TRACK] == track)
            return at;
    }
    return size;
}

} // namespace


const SectorBuffer blank_data_block = make_blank_data_block();

void decode_header_block(const std::uint8_t* gcr, HeaderBlock& header)
{
    gcr_decode_group(gcr, header.data());
    gcr_decode_group(gcr + GROUP_GCR_SIZE, header.data() + GROUP_DATA_SIZE);
}

bool header_block_sound(const HeaderBlock& header)
{
    return xor_of(&header[HEADER_CHECKSUM], &header[HEADER_ID0] + 1) == 0;
}

const char* sector_error_name(SectorErrorCode code)
{
    switch (code) {
    case SectorErrorCode::track_out_of_range: return "track out of range";
    case SectorErrorCode::sector_ok: return "ok";
    case SectorErrorCode::header_not_found: return "header not found";
    case SectorErrorCode::no_sync: return "no sync";
    case SectorErrorCode::data_not_found: return "data not found";
    case SectorErrorCode::data_checksum_error: return "data checksum";
    case SectorErrorCode::header_checksum_error: return "header checksum";
    case SectorErrorCode::id_mismatch: return "ID mismatch";
    }
    return "unknown";
}

int read_disk_id(BlockView block, DiskId& disk_id)
{
    return scan_disk_id(block, disk_id);
}

int scan_disk_id(std::span<const std::uint8_t> bytes, DiskId& disk_id)
{
    const std::uint8_t* cursor = bytes.data();
    const std::uint8_t* const end = bytes.data() + bytes.size();
    HeaderBlock header{};
    while (seek_sync(cursor, end)) {
        // A header cut off by the end of the block cannot be read, and no
        // later one can follow it.
        if (end - cursor < static_cast<std::ptrdiff_t>(HEADER_GCR_SIZE))
            return 0;
        decode_header_block(cursor, header);
        if (header[HEADER_MARK] == HEADER_BLOCK_MARKER && header[HEADER_SECTOR] == 0 &&
            header[HEADER_TRACK] == DIRECTORY_TRACK) {
            disk_id[0] = header[HEADER_ID0];
            disk_id[1] = header[HEADER_ID1];
            return 1;
        }
    }
    return 0;
}

SectorDecode decode_sector(const PreparedTrack& t, std::span<std::uint8_t, SECTOR_BUFFER_SIZE> sector_buffer,
                           int track, int sector, const DiskId& disk_id)
{
    if (track > HIGHEST_DECODED_TRACK)
        return {SectorErrorCode::track_out_of_range, 0};
    std::copy(blank_data_block.begin(), blank_data_block.end(), sector_buffer.begin());
    if (!t.two_sync_bytes)
        return {SectorErrorCode::no_sync, 0};
    // A track whose syncs lie further apart than any sector allows is not
    // one the drive could read.
    if (t.long_stretch != 0)
        return {SectorErrorCode::no_sync, t.long_stretch};

    const std::uint8_t* const begin = t.copies.data();
    const std::size_t size = 2 * t.length;
    HeaderBlock header{};
    std::size_t at = size;
    if (exact_names(track, sector)) {
        const auto names = gcr_encode({0, 0, static_cast<std::uint8_t>(sector), static_cast<std::uint8_t>(track)});
        at = find_candidate(t, candidate_key(names.data()));
        if (at != size)
            decode_header_block(begin + at, header);
    } else {
        at = search_header_by_decoding(t, track, sector, header);
    }
    if (at == size)
        return {SectorErrorCode::header_not_found, 0};

    SectorErrorCode code = SectorErrorCode::sector_ok;
    if (header[HEADER_MARK] != HEADER_BLOCK_MARKER)
        code = SectorErrorCode::header_not_found;
    else if (!header_block_sound(header))
        code = SectorErrorCode::header_checksum_error;
    else if (header[HEADER_ID0] != disk_id[0] || header[HEADER_ID1] != disk_id[1])
        code = SectorErrorCode::id_mismatch;

    // The data block: behind the first sync that a scan from one byte past
    // the header's start meets, its groups read one after the other.
    std::size_t cursor = next_sync_end(t.sync_ends.data(), size, at + CANDIDATE_STEP);
    if (cursor == size)
        return {SectorErrorCode::data_not_found, 0};
    for (std::size_t g = 0; g < DATA_GROUPS; ++g) {
        if (size - cursor <= GROUP_GCR_SIZE)
            return {SectorErrorCode::data_not_found, 0};
        gcr_decode_group(begin + cursor, &sector_buffer[g * GROUP_DATA_SIZE]);
        cursor += GROUP_GCR_SIZE;
    }

    if (code == SectorErrorCode::sector_ok && sector_buffer[DATA_MARK] != DATA_BLOCK_MARKER)
        code = SectorErrorCode::data_not_found;
    if (code == SectorErrorCode::sector_ok &&
        xor_of(&sector_buffer[DATA_FIRST], &sector_buffer[DATA_CHECKSUM] + 1) != 0)
        code = SectorErrorCode::data_checksum_error;
    return {code, 0};
}

void decode_track_sectors(const PreparedTrack& revolution, int track, const DiskId& disk_id, TrackSectors& out)
{
    assert(track >= FIRST_TRACK && track <= HIGHEST_DECODED_TRACK);
    SectorBuffer buffer;
    out.count = sectors_of_track(track);
    for (int s = 0; s < out.count; ++s) {
        const auto i = static_cast<std::size_t>(s);
        out.decode[i] = decode_sector(revolution, buffer, track, s, disk_id);
        std::copy_n(buffer.begin() + DATA_FIRST, SECTOR_DATA_SIZE, out.data[i].begin());
    }
}

SectorRead sector_read(const TrackSectors& track, int sector)
{
    assert(sector >= 0 && sector < track.count);
    const auto i = static_cast<std::size_t>(sector);
    return {track.decode[i].code, track.data[i]};
}

int good_sectors(const TrackSectors& track)
{
    const auto decoded = std::span(track.decode).first(static_cast<std::size_t>(track.count));
    return static_cast<int>(std::count_if(decoded.begin(), decoded.end(),
                                          [](const SectorDecode& d) { return d.code == SectorErrorCode::sector_ok; }));
}

void encode_sector(std::span<const std::uint8_t, SECTOR_BUFFER_SIZE> data_block,
                   std::span<std::uint8_t, SECTOR_IMAGE_SIZE> out, int track, int sector, const DiskId& disk_id)
{
    const auto t = static_cast<std::uint8_t>(track);
    const auto s = static_cast<std::uint8_t>(sector);
    const std::array<std::uint8_t, HEADER_BLOCK_SIZE> header = {
        HEADER_BLOCK_MARKER, static_cast<std::uint8_t>(t ^ s ^ disk_id[0] ^ disk_id[1]), s, t, disk_id[1], disk_id[0],
        HEADER_FILL, HEADER_FILL,
    };
    std::uint8_t* p = out.data();
    p = std::fill_n(p, SECTOR_SYNC_LENGTH, SYNC_BYTE);
    gcr_encode_group(header.data(), p);
    gcr_encode_group(header.data() + GROUP_DATA_SIZE, p + GROUP_GCR_SIZE);
    p += HEADER_GCR_SIZE;
    p = std::fill_n(p, HEADER_GAP_LENGTH, GAP_BYTE);
    p = std::fill_n(p, SECTOR_SYNC_LENGTH, SYNC_BYTE);
    for (std::size_t g = 0; g < DATA_GROUPS; ++g, p += GROUP_GCR_SIZE)
        gcr_encode_group(&data_block[g * GROUP_DATA_SIZE], p);
    std::fill_n(p, DATA_GAP_LENGTH, GAP_BYTE);
}

} // namespace gcr
