#include "dump/dump.hpp"

#include <algorithm>

namespace {

constexpr std::size_t TRACK18_PAIR_OFFSET = TRACK_TABLE_OFFSET + 17 * TRACK_TABLE_PAIR_SIZE;
constexpr std::uint8_t TRACK18_HALF_TRACK = 36;
constexpr long TRACK18_WHOLE_TRACK_BLOCK = 17;
constexpr long TRACK18_HALF_TRACK_BLOCK = 34;

long block_offset(long block)
{
    return static_cast<long>(DUMP_HEADER_SIZE) + block * static_cast<long>(TRACK_BLOCK_SIZE);
}

} // namespace

DumpHeaderStatus read_dump_header(std::FILE* dump, DumpHeader& header)
{
    if (std::fread(header.data(), 1, header.size(), dump) != header.size())
        return DumpHeaderStatus::short_header;
    if (!std::equal(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), header.begin()))
        return DumpHeaderStatus::bad_magic;
    return DumpHeaderStatus::ok;
}

void seek_first_block(std::FILE* dump)
{
    std::fseek(dump, block_offset(0), SEEK_SET);
}

void seek_track18_block(std::FILE* dump, const DumpHeader& header)
{
    const long block =
        header[TRACK18_PAIR_OFFSET] == TRACK18_HALF_TRACK ? TRACK18_WHOLE_TRACK_BLOCK : TRACK18_HALF_TRACK_BLOCK;
    std::fseek(dump, block_offset(block), SEEK_SET);
}

bool read_track_block(std::FILE* dump, const DumpHeader& header, TrackWalk& walk, int track, TrackBlock& block)
{
    // A walk driven past the header (more tracks than a dump can list)
    // finds no entry there and reads on without skipping.
    if (walk.cursor < header.size() && header[walk.cursor] < 2 * track) {
        // This block belongs to the half track below: pass over it.
        std::fseek(dump, static_cast<long>(TRACK_BLOCK_SIZE), SEEK_CUR);
        walk.cursor += TRACK_TABLE_PAIR_SIZE;
    }
    const bool whole = std::fread(block.data(), block.size(), 1, dump) == 1;
    walk.cursor += TRACK_TABLE_PAIR_SIZE;
    return whole;
}
