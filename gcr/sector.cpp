#include "gcr/sector.hpp"

#include <algorithm>
#include <cstring>

#include "gcr/codec.hpp"

namespace {

constexpr std::uint8_t BLANK_FIRST_DATA_BYTE = 0x4B;
constexpr std::uint8_t BLANK_FILL = 0x01;
constexpr std::uint8_t BLANK_CHECKSUM = 0x4A;

// Header block byte positions.
constexpr std::size_t HDR_MARK = 0, HDR_CHECKSUM = 1, HDR_SECTOR = 2, HDR_TRACK = 3, HDR_ID1 = 4, HDR_ID0 = 5;
// Data block byte positions.
constexpr std::size_t DATA_MARK = 0, DATA_FIRST = 1, DATA_CHECKSUM = 257;

constexpr int DIRECTORY_TRACK = 18;

// A usable cycle holds at least two 0xFF bytes: counted over both copies of
// the work buffer, that is three.
constexpr int MIN_FF_COUNT = 3;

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

void decode_header(const std::uint8_t* gcr, std::array<std::uint8_t, HEADER_BLOCK_SIZE>& header)
{
    gcr_decode_group(gcr, header.data());
    gcr_decode_group(gcr + GROUP_GCR_SIZE, header.data() + GROUP_DATA_SIZE);
}

std::uint8_t xor_of(const std::uint8_t* first, const std::uint8_t* last)
{
    std::uint8_t x = 0;
    for (const std::uint8_t* p = first; p != last; ++p)
        x ^= *p;
    return x;
}

int count_sync_bytes(const std::uint8_t* p, const std::uint8_t* end)
{
    int count = 0;
    while (count < MIN_FF_COUNT) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, SYNC_BYTE, static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            break;
        ++count;
        ++p;
    }
    return count;
}

} // namespace

const SectorBuffer blank_data_block = make_blank_data_block();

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

int read_disk_id(const TrackBlock& block, DiskId& disk_id)
{
    const std::uint8_t* cursor = block.data();
    const std::uint8_t* const end = block.data() + block.size();
    std::array<std::uint8_t, HEADER_BLOCK_SIZE> header{};
    while (seek_sync(cursor, end)) {
        // A header cut off by the end of the block cannot be read, and no
        // later one can follow it.
        if (end - cursor < static_cast<std::ptrdiff_t>(HEADER_GCR_SIZE))
            return 0;
        decode_header(cursor, header);
        if (header[HDR_MARK] == HEADER_BLOCK_MARKER && header[HDR_SECTOR] == 0 && header[HDR_TRACK] == DIRECTORY_TRACK) {
            disk_id[0] = header[HDR_ID0];
            disk_id[1] = header[HDR_ID1];
            return 1;
        }
    }
    return 0;
}

SectorErrorCode decode_sector(const std::uint8_t* cycle_start, const std::uint8_t* cycle_end,
                              std::span<std::uint8_t, SECTOR_BUFFER_SIZE> sector_buffer, int track, int sector,
                              const DiskId& disk_id, std::FILE* messages)
{
    if (track > HIGHEST_DECODED_TRACK)
        return SectorErrorCode::track_out_of_range;
    std::copy(blank_data_block.begin(), blank_data_block.end(), sector_buffer.begin());

    // The cycle twice, back to back: a block that runs past the end of the
    // revolution continues with the cycle's first bytes, as on the disk.
    std::array<std::uint8_t, 2 * TRACK_BLOCK_SIZE> work;
    const auto n = static_cast<std::size_t>(cycle_end - cycle_start);
    if (n != 0) {
        std::memcpy(work.data(), cycle_start, n);
        std::memcpy(work.data() + n, cycle_start, n);
    }
    const std::uint8_t* const begin = work.data();
    const std::uint8_t* const end = work.data() + 2 * n;

    if (count_sync_bytes(begin, end) < MIN_FF_COUNT)
        return SectorErrorCode::no_sync;

    // A track whose syncs lie further apart than any sector allows is not
    // one the drive could read.
    const std::uint8_t* cursor = begin;
    const std::uint8_t* mark = begin;
    do {
        seek_sync(cursor, end);
        const auto distance = cursor - mark;
        if (distance > MAX_SYNC_GAP) {
            if (messages != nullptr)
                std::fprintf(messages, "no sync for %d\n", static_cast<int>(distance));
            return SectorErrorCode::no_sync;
        }
        mark = cursor;
    } while (cursor < end);

    // The header block: the first block behind a sync that is not a data
    // block and names the wanted track and sector.
    std::array<std::uint8_t, HEADER_BLOCK_SIZE> header{};
    cursor = begin;
    for (;;) {
        if (!seek_sync(cursor, end))
            return SectorErrorCode::header_not_found;
        if (end - cursor <= static_cast<std::ptrdiff_t>(HEADER_GCR_SIZE))
            return SectorErrorCode::header_not_found;
        decode_header(cursor, header);
        ++cursor;
        if (header[HDR_MARK] == DATA_BLOCK_MARKER)
            continue;
        if (header[HDR_SECTOR] != sector || header[HDR_TRACK] != track)
            continue;
        break;
    }

    SectorErrorCode code = SectorErrorCode::sector_ok;
    if (header[HDR_MARK] != HEADER_BLOCK_MARKER)
        code = SectorErrorCode::header_not_found;
    else if (xor_of(&header[HDR_CHECKSUM], &header[HDR_ID0] + 1) != 0)
        code = SectorErrorCode::header_checksum_error;
    else if (header[HDR_ID0] != disk_id[0] || header[HDR_ID1] != disk_id[1])
        code = SectorErrorCode::id_mismatch;

    if (!seek_sync(cursor, end))
        return SectorErrorCode::data_not_found;
    for (std::size_t g = 0; g < DATA_GROUPS; ++g) {
        if (end - cursor <= static_cast<std::ptrdiff_t>(GROUP_GCR_SIZE))
            return SectorErrorCode::data_not_found;
        gcr_decode_group(cursor, &sector_buffer[g * GROUP_DATA_SIZE]);
        cursor += GROUP_GCR_SIZE;
    }

    if (code == SectorErrorCode::sector_ok && sector_buffer[DATA_MARK] != DATA_BLOCK_MARKER)
        code = SectorErrorCode::data_not_found;
    if (code == SectorErrorCode::sector_ok &&
        xor_of(&sector_buffer[DATA_FIRST], &sector_buffer[DATA_CHECKSUM] + 1) != 0)
        code = SectorErrorCode::data_checksum_error;
    return code;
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
