#include "bench_blocks.hpp"

#include <algorithm>
#include <cstdio>

#include "dump/dump.hpp"

namespace bench {
namespace {

constexpr int HALF_TRACK_BLOCKS = 84;
constexpr int DIRECTORY_TRACK = 18;
constexpr std::size_t INTER_SECTOR_GAP = 4;

int zone_of(int track) { return track <= 17 ? 3 : track <= 24 ? 2 : track <= 30 ? 1 : 0; }
std::size_t zone_length(int zone) { return zone == 3 ? 7692 : zone == 2 ? 7142 : zone == 1 ? 6666 : 6250; }
int sectors_of(int track) { return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17; }

SectorBuffer data_block(int track, int sector)
{
    SectorBuffer b{};
    b[0] = DATA_BLOCK_MARKER;
    std::uint32_t x = static_cast<std::uint32_t>(track * 100 + sector) * 2654435761u;
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= SECTOR_DATA_SIZE; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<std::uint8_t>(x >> 16);
        sum ^= b[i];
    }
    b[SECTOR_DATA_SIZE + 1] = sum;
    return b;
}

Bytes noise_block(std::uint32_t seed)
{
    Bytes b(TRACK_BLOCK_SIZE);
    std::uint32_t x = seed + 77;
    for (auto& byte : b) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>((x >> 24) & 0x7E); // never 0xFF, never two low bits set
    }
    return b;
}

Bytes repeated(const Bytes& pattern)
{
    Bytes b(TRACK_BLOCK_SIZE);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = pattern[i % pattern.size()];
    return b;
}

// Offset into a block of the last sync end that the cycle search can see,
// for a block of `pattern` repeated whose sync ends where `end_in_pattern`
// lies in the pattern.
std::size_t last_sync_end(std::size_t pattern_size, std::size_t end_in_pattern)
{
    std::size_t at = end_in_pattern;
    while (at + pattern_size < CYCLE_SCAN_LIMIT)
        at += pattern_size;
    return at;
}

Bytes dump_of(const std::vector<Bytes>& blocks)
{
    Bytes dump(DUMP_HEADER_SIZE, 0);
    std::copy(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), dump.begin());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const int half_track = static_cast<int>(k) + 2;
        dump[TRACK_TABLE_OFFSET + TRACK_TABLE_PAIR_SIZE * k] = static_cast<std::uint8_t>(half_track);
        dump[TRACK_TABLE_OFFSET + TRACK_TABLE_PAIR_SIZE * k + 1] = static_cast<std::uint8_t>(zone_of(half_track / 2));
    }
    for (const auto& b : blocks)
        dump.insert(dump.end(), b.begin(), b.end());
    return dump;
}

Bytes regular_block(int track)
{
    const Bytes rev = regular_revolution(track);
    const TrackBlock block = block_from_revolution(rev, (static_cast<std::size_t>(track) * 977) % rev.size());
    return Bytes(block.begin(), block.end());
}

} // namespace

Bytes regular_revolution(int track)
{
    Bytes rev;
    std::array<std::uint8_t, SECTOR_IMAGE_SIZE> image{};
    for (int s = 0; s < sectors_of(track); ++s) {
        encode_sector(data_block(track, s), image, track, s, BENCH_ID);
        rev.insert(rev.end(), image.begin(), image.end());
        if (s + 1 < sectors_of(track))
            rev.insert(rev.end(), INTER_SECTOR_GAP, GAP_BYTE);
    }
    rev.resize(zone_length(zone_of(track)), GAP_BYTE);
    return rev;
}

TrackBlock block_from_revolution(const Bytes& revolution, std::size_t start)
{
    TrackBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = revolution[(start + i) % revolution.size()];
    return block;
}

TrackBlock crafted_block(Crafted kind)
{
    Bytes b;
    switch (kind) {
    case Crafted::dense_agreeing:
        b = repeated({0x57, 0xFF});
        b[last_sync_end(2, 0)] = 0x56;
        break;
    case Crafted::dense_last_byte:
        b = repeated({0x57, 0xFF});
        b[CYCLE_SCAN_LIMIT + SYNC_MATCH_LENGTH - 2] = 0x00;
        break;
    case Crafted::dense_triple:
        b = repeated({0x57, 0xFF, 0x52});
        b[last_sync_end(3, 2)] = 0x50;
        break;
    case Crafted::dense_cycle: b = repeated({0x57, 0xFF}); break;
    case Crafted::all_sync_bytes: b = repeated({SYNC_BYTE}); break;
    case Crafted::no_syncs: b = repeated({GAP_BYTE}); break;
    }
    TrackBlock block{};
    std::copy(b.begin(), b.end(), block.begin());
    return block;
}

const char* crafted_name(Crafted kind)
{
    switch (kind) {
    case Crafted::dense_agreeing: return "dense_agreeing";
    case Crafted::dense_last_byte: return "dense_last_byte";
    case Crafted::dense_triple: return "dense_triple";
    case Crafted::dense_cycle: return "dense_cycle";
    case Crafted::all_sync_bytes: return "all_ff";
    case Crafted::no_syncs: return "no_syncs";
    }
    return "?";
}

Bytes regular_dump()
{
    std::vector<Bytes> blocks;
    for (int k = 0; k < HALF_TRACK_BLOCKS; ++k) {
        const int half_track = k + 2;
        blocks.push_back(half_track % 2 == 0 ? regular_block(half_track / 2)
                                             : noise_block(static_cast<std::uint32_t>(half_track)));
    }
    return dump_of(blocks);
}

Bytes crafted_dump(Crafted kind)
{
    const TrackBlock crafted = crafted_block(kind);
    std::vector<Bytes> blocks;
    for (int k = 0; k < HALF_TRACK_BLOCKS; ++k) {
        const int half_track = k + 2;
        blocks.push_back(half_track == 2 * DIRECTORY_TRACK ? regular_block(DIRECTORY_TRACK)
                                                           : Bytes(crafted.begin(), crafted.end()));
    }
    return dump_of(blocks);
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

} // namespace bench
