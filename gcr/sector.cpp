#include "gcr/sector.hpp"

#include <algorithm>
#include <cstring>

#include "gcr/codec.hpp"

namespace {

constexpr std::uint8_t BLANK_FIRST_DATA_BYTE = 0x4B;
constexpr std::uint8_t BLANK_FILL = 0x01;
constexpr std::uint8_t BLANK_CHECKSUM = 0x4A;

// Data block byte positions.
constexpr std::size_t DATA_MARK = 0, DATA_FIRST = 1, DATA_CHECKSUM = 257;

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

// Prints the distance when a stretch without a sync is longer than any
// readable track has; true then.
bool report_long_stretch(std::size_t distance, std::FILE* messages)
{
    if (distance <= static_cast<std::size_t>(MAX_SYNC_GAP))
        return false;
    if (messages != nullptr)
        std::fprintf(messages, "no sync for %d\n", static_cast<int>(distance));
    return true;
}

// The GCR bits that decide, without decoding, whether the block behind a
// sync is taken as the header block of one sector. A header's first group
// codes marker, checksum, sector and track; the sector and track compare
// equal exactly when their four 5-bit codes are those of the wanted values,
// and the marker is a data block's exactly when its two codes are those of
// 0x07. When a wanted value is one that an invalid code also decodes to
// (0xFF) or cannot be a byte at all, `exact` is false and every candidate is
// decoded.
struct HeaderMatch {
    bool exact = false;
    std::array<std::uint8_t, GROUP_GCR_SIZE> names{}; // codes of sector and track in its last 20 bits
    std::array<std::uint8_t, GROUP_GCR_SIZE> data{};  // codes of the data block marker in its first 10 bits
};

constexpr std::uint8_t CODES_45_OF_BYTE2 = 0x0F; // byte 2 of a group: low bits start the fifth code
constexpr std::uint8_t CODE_1_OF_BYTE1 = 0xC0;   // byte 1 of a group: its top bits end the second code

HeaderMatch header_match(int track, int sector)
{
    HeaderMatch m;
    constexpr int LAST_EXACT_VALUE = GCR_INVALID - 1;
    if (track < 0 || track > LAST_EXACT_VALUE || sector < 0 || sector > LAST_EXACT_VALUE)
        return m;
    m.exact = true;
    const std::array<std::uint8_t, GROUP_DATA_SIZE> names = {0, 0, static_cast<std::uint8_t>(sector),
                                                             static_cast<std::uint8_t>(track)};
    const std::array<std::uint8_t, GROUP_DATA_SIZE> data = {DATA_BLOCK_MARKER, 0, 0, 0};
    gcr_encode_group(names.data(), m.names.data());
    gcr_encode_group(data.data(), m.data.data());
    return m;
}

// True when the block at g could be the wanted header: not a data block,
// and naming the wanted sector and track.
bool match_names_sector(const HeaderMatch& m, const std::uint8_t* g)
{
    const bool is_data = g[0] == m.data[0] && (g[1] & CODE_1_OF_BYTE1) == (m.data[1] & CODE_1_OF_BYTE1);
    return !is_data && (g[2] & CODES_45_OF_BYTE2) == (m.names[2] & CODES_45_OF_BYTE2) && g[3] == m.names[3] &&
           g[4] == m.names[4];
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

int read_disk_id(const TrackBlock& block, DiskId& disk_id)
{
    const std::uint8_t* cursor = block.data();
    const std::uint8_t* const end = block.data() + block.size();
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

    // Every sync of the two copies, marked once: the walk below and the
    // header search visit these positions in order.
    std::array<std::uint64_t, sync_end_words(2 * TRACK_BLOCK_SIZE)> ends;
    const std::size_t size = 2 * n;
    mark_sync_ends(begin, size, ends.data());

    // A track whose syncs lie further apart than any sector allows is not
    // one the drive could read. The stretches run from the buffer's start to
    // the first sync's end, from end to end, and from the last to the bound.
    std::size_t mark = 0;
    const bool readable = for_each_sync_end(ends.data(), size, [&](std::size_t at) {
        const bool long_stretch = report_long_stretch(at - mark, messages);
        mark = at;
        return !long_stretch;
    });
    if (!readable || report_long_stretch(size - mark, messages))
        return SectorErrorCode::no_sync;

    // The header block: the first block behind a sync that is not a data
    // block and names the wanted track and sector. After each candidate the
    // search goes on one byte past the sync, where the next sync found is
    // the first one ending two or more bytes further on.
    HeaderBlock header{};
    const HeaderMatch match = header_match(track, sector);
    const std::uint8_t* cursor = begin;
    for (;;) {
        const std::size_t at = next_sync_end(ends.data(), size, static_cast<std::size_t>(cursor - begin) + 2);
        if (at == size)
            return SectorErrorCode::header_not_found;
        cursor = begin + at;
        if (end - cursor <= static_cast<std::ptrdiff_t>(HEADER_GCR_SIZE))
            return SectorErrorCode::header_not_found;
        if (match.exact && !match_names_sector(match, cursor)) {
            ++cursor;
            continue;
        }
        decode_header_block(cursor, header);
        ++cursor;
        if (header[HEADER_MARK] == DATA_BLOCK_MARKER)
            continue;
        if (header[HEADER_SECTOR] != sector || header[HEADER_TRACK] != track)
            continue;
        break;
    }

    SectorErrorCode code = SectorErrorCode::sector_ok;
    if (header[HEADER_MARK] != HEADER_BLOCK_MARKER)
        code = SectorErrorCode::header_not_found;
    else if (!header_block_sound(header))
        code = SectorErrorCode::header_checksum_error;
    else if (header[HEADER_ID0] != disk_id[0] || header[HEADER_ID1] != disk_id[1])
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
