/*
 * Finds sync marks in raw GCR bytes and builds on that scan to cut one revolution out of a track
 * block, rotate it to its starting point and decode sectors. extract_track_cycle measures the
 * cycle, lays two copies end to end in a shared scratch array and picks the starting point there.
 * decode_sector doubles the cycle it is given in a static buffer of its own. Both buffers are
 * reused from call to call, so calls must not overlap.
 */
#include "literal_cycle.hpp"

#include <cstddef>
#include <cstring>

#include "gcr/codec.hpp"

namespace literal {
namespace {

std::array<std::uint8_t, CYCLE_SCRATCH_SIZE> scratch;

bool sector0_header_at(const std::uint8_t* g)
{
    // Header marker 0x08 is 01010 01001 in GCR and sector 0 is 01010 01010. The masks skip the ten
    // checksum bits between them, which vary with track and disk ID.
    return g[0] == 0x52 && (g[1] & 0xC0) == 0x40 && (g[2] & 0x0F) == 0x05 && (g[3] & 0xFC) == 0x28;
}

// Back over the sync run before p, wrapping from the cycle's first byte to
// its last through the second copy, then into the first copy.
const std::uint8_t* alignment_point(const std::uint8_t* buffer, unsigned length, const std::uint8_t* p)
{
    // Ends within one revolution, because p comes from seek_sync and so the byte it points to is
    // not 0xFF.
    for (;;) {
        p = p - 1;
        if (p == buffer)
            p = buffer + length;
        if (*p != 0xFF)
            break;
    }
    p = p + 1;
    // A start in the first copy leaves a whole revolution readable behind it without wrapping.
    while (p >= buffer + length)
        p -= length;
    return p;
}

} // namespace

int seek_sync(const std::uint8_t*& cursor, const std::uint8_t* end)
{
    for (;;) {
        const std::uint8_t* q = cursor;
        if (q + 1 >= end) {
            cursor = end;
            return 0;
        }
        // Two low 1 bits and 0xFF make the ten 1 bits of a sync: 55 FF 52 holds none, while 57 FF
        // 52 leaves the cursor on 52.
        if ((q[0] & 0x03) == 0x03 && q[1] == 0xFF) {
            cursor = q + 1;
            while (*cursor == 0xFF) {
                ++cursor;
                if (cursor == end)
                    break;
            }
            // A run of 0xFF that reaches the end does not count, as no byte follows it.
            return cursor < end ? 1 : 0;
        }
        cursor = q + 1;
    }
}

int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end)
{
    const std::uint8_t* const B = cursor;
    const std::uint8_t* const limit = B + CYCLE_SCAN_LIMIT;
    const std::uint8_t* S = B;
    for (;;) {
        if (S + CYCLE_MIN_OFFSET >= limit) {
            // An end equal to the unmoved cursor tells the caller that no cycle was found.
            cycle_end = B;
            return 0;
        }
        const std::uint8_t* c = S + CYCLE_MIN_OFFSET;
        while (seek_sync(c, limit) != 0) {
            const std::uint8_t* a = S;
            const std::uint8_t* b = c;
            bool holds = false;
            for (;;) {
                bool same = true;
                for (std::size_t k = 0; k < SYNC_MATCH_LENGTH; ++k)
                    if (a[k] != b[k])
                        same = false;
                if (!same)
                    break;
                // Both sides have matched at every sync so far, so the candidate holds once either
                // runs out of syncs.
                if (seek_sync(a, limit) == 0 || seek_sync(b, limit) == 0) {
                    holds = true;
                    break;
                }
            }
            if (holds) {
                cursor = S;
                cycle_end = c;
                return static_cast<int>(c - S);
            }
        }
        seek_sync(S, limit);
    }
}

const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length)
{
    const std::uint8_t* const E = buffer + 2 * length - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    if (seek_sync(cur, E) == 0)
        return nullptr;
    const std::uint8_t* prev = cur;
    long best = 0;
    const std::uint8_t* at = nullptr;
    while (seek_sync(cur, E) == 1) {
        const long d = cur - prev;
        // Strictly greater keeps the first of equal stretches: sync ends at 10, 370 and 730 give
        // 360 twice, and 370 stays.
        if (d > best) {
            best = d;
            at = cur;
        }
        prev = cur;
    }
    if (best == 0)
        return nullptr;
    return alignment_point(buffer, length, at);
}

const std::uint8_t* locate_sector0_header(const std::uint8_t* buffer, unsigned length)
{
    const std::uint8_t* const E = buffer + 2 * length - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    for (;;) {
        if (seek_sync(cur, E) == 0)
            return nullptr;
        if (sector0_header_at(cur))
            return alignment_point(buffer, length, cur);
    }
}

unsigned extract_track_cycle(std::uint8_t* dest, const std::uint8_t* block)
{
    const std::uint8_t* s = block;
    const std::uint8_t* e = nullptr;
    measure_track_cycle(s, e);
    if (e == s)
        return 0;
    const auto length = static_cast<unsigned>(e - s);
    std::memcpy(scratch.data(), s, length);
    std::memcpy(scratch.data() + length, s, length);
    const std::uint8_t* q = locate_longest_gap(scratch.data(), length);
    // Reached only when the two copies show fewer than two sync ends; without a sector 0 header
    // either, the cycle stays unrotated.
    if (q == nullptr)
        q = locate_sector0_header(scratch.data(), length);
    if (q == nullptr)
        q = scratch.data();
    std::memcpy(dest, q, length);
    return length;
}

SectorErrorCode decode_sector(const std::uint8_t* cycle_start, const std::uint8_t* cycle_end,
                              std::uint8_t* sector_buffer, int track, int sector, const DiskId& disk_id,
                              std::FILE* messages)
{
    if (track > 40)
        return SectorErrorCode::track_out_of_range;
    sector_buffer[0] = 0x07;
    sector_buffer[1] = 0x4B;
    for (int i = 2; i <= 256; ++i)
        sector_buffer[i] = 0x01;
    // Checksum of the blank block: 0x4B XOR 255 times 0x01 is 0x4A.
    sector_buffer[257] = 0x4A;
    sector_buffer[258] = 0x01;
    sector_buffer[259] = 0x01;

    // Room for two copies, so the cycle may be at most TRACK_BLOCK_SIZE long. Doubling keeps a
    // sector that crosses the seam in one piece.
    static std::uint8_t work[2 * TRACK_BLOCK_SIZE];
    const long n = cycle_end - cycle_start;
    for (long i = 0; i < n; ++i) {
        work[i] = cycle_start[i];
        work[n + i] = cycle_start[i];
    }
    const std::uint8_t* const end = work + 2 * n;

    int count = 0;
    for (const std::uint8_t* p = work; p < end && count < 3; ++p)
        if (*p == 0xFF)
            ++count;
    if (count < 3)
        return SectorErrorCode::no_sync;

    const std::uint8_t* cursor = work;
    const std::uint8_t* mark = work;
    while (cursor < end) {
        // When no sync is left the cursor lands on the end, so the last stretch is measured too.
        seek_sync(cursor, end);
        const long distance = cursor - mark;
        if (distance > 820) {
            if (messages != nullptr)
                std::fprintf(messages, "no sync for %d\n", static_cast<int>(distance));
            return SectorErrorCode::no_sync;
        }
        mark = cursor;
    }

    std::uint8_t header[8];
    cursor = work;
    for (;;) {
        if (seek_sync(cursor, end) == 0)
            return SectorErrorCode::header_not_found;
        if (end - cursor <= 10)
            return SectorErrorCode::header_not_found;
        gcr_decode_group(cursor, header);
        gcr_decode_group(cursor + 5, header + 4);
        cursor = cursor + 1;
        // Data blocks also follow a sync, and their contents could pass for the wanted sector and
        // track.
        if (header[0] == 0x07)
            continue;
        if (header[2] != sector || header[3] != track)
            continue;
        break;
    }

    // The first fault found in the header is kept, but decoding goes on so that the buffer still
    // receives the sector's data.
    SectorErrorCode code = SectorErrorCode::sector_ok;
    if (header[0] != 0x08)
        code = SectorErrorCode::header_not_found;
    if (code == SectorErrorCode::sector_ok && (header[1] ^ header[2] ^ header[3] ^ header[4] ^ header[5]) != 0)
        code = SectorErrorCode::header_checksum_error;
    // The header stores the ID in reverse: for 0x41 0x42, byte 4 is 0x42 and byte 5 is 0x41.
    if (code == SectorErrorCode::sector_ok && (header[5] != disk_id[0] || header[4] != disk_id[1]))
        code = SectorErrorCode::id_mismatch;

    if (seek_sync(cursor, end) == 0)
        return SectorErrorCode::data_not_found;
    for (int g = 0; g < 65; ++g) {
        // 65 groups turn 325 GCR bytes into 260. Running out replaces any header fault and leaves
        // the remaining bytes blank.
        if (end - cursor <= 5)
            return SectorErrorCode::data_not_found;
        gcr_decode_group(cursor, sector_buffer + 4 * g);
        cursor += 5;
    }

    if (sector_buffer[0] != 0x07 && code == SectorErrorCode::sector_ok)
        code = SectorErrorCode::data_not_found;
    std::uint8_t x = 0;
    // Includes the stored checksum at 257, so an intact block gives 0.
    for (int i = 1; i <= 257; ++i)
        x ^= sector_buffer[i];
    if (x != 0 && code == SectorErrorCode::sector_ok)
        code = SectorErrorCode::data_checksum_error;
    return code;
}

} // namespace literal
