// The dump view's rules: the header check, the walk over the full tracks
// and the track-18 rule, each a few comparisons over the bytes in memory.
#include "dump/dump.hpp"

#include <algorithm>
#include <cassert>

namespace rawdump {
namespace {

constexpr std::size_t TRACK18_PAIR_OFFSET = TRACK_TABLE_OFFSET + 17 * TRACK_TABLE_PAIR_SIZE;
constexpr std::uint8_t TRACK18_HALF_TRACK = 36;
constexpr std::size_t TRACK18_WHOLE_TRACK_BLOCK = 17;
constexpr std::size_t TRACK18_HALF_TRACK_BLOCK = 34;

constexpr std::size_t block_offset(std::size_t block)
{
    return DUMP_HEADER_SIZE + block * gcr::TRACK_BLOCK_SIZE;
}

[[maybe_unused]] bool header_ok(DumpView dump)
{
    return read_dump_header(dump) == DumpHeaderStatus::ok;
}

} // namespace

DumpHeaderStatus read_dump_header(DumpView dump)
{
    if (dump.bytes.size() < DUMP_HEADER_SIZE)
        return DumpHeaderStatus::short_header;
    if (!std::equal(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), dump.bytes.begin()))
        return DumpHeaderStatus::bad_magic;
    return DumpHeaderStatus::ok;
}

PastTable past_table(std::uintmax_t file_size)
{
    PastTable past;
    if (file_size > DUMP_REACHABLE_SIZE) {
        past.bytes = file_size - DUMP_REACHABLE_SIZE;
        past.blocks = past.bytes / gcr::TRACK_BLOCK_SIZE;
    }
    return past;
}

TrackPair track_pair(DumpView dump, std::size_t block)
{
    assert(header_ok(dump) && block < TABLE_BLOCKS);
    const std::size_t at = TRACK_TABLE_OFFSET + TRACK_TABLE_PAIR_SIZE * block;
    return {dump.bytes[at], dump.bytes[at + 1]};
}

std::optional<gcr::BlockView> dump_block(DumpView dump, std::size_t block)
{
    const std::size_t at = block_offset(block);
    if (block >= TABLE_BLOCKS || at + gcr::TRACK_BLOCK_SIZE > dump.bytes.size())
        return std::nullopt;
    return gcr::BlockView(dump.bytes.data() + at, gcr::TRACK_BLOCK_SIZE);
}

TrackRead read_track_block(DumpView dump, TrackWalk& walk, int track)
{
    assert(header_ok(dump) && track >= 1);
    if (walk.cursor < DUMP_HEADER_SIZE && dump.bytes[walk.cursor] < 2 * track) {
        // This block belongs to the half track below: pass over it.
        walk.position += gcr::TRACK_BLOCK_SIZE;
        walk.cursor += TRACK_TABLE_PAIR_SIZE;
    }
    TrackRead read;
    read.block = (walk.position - DUMP_HEADER_SIZE) / gcr::TRACK_BLOCK_SIZE;
    if (walk.position + gcr::TRACK_BLOCK_SIZE <= dump.bytes.size()) {
        read.bytes = gcr::BlockView(dump.bytes.data() + walk.position, gcr::TRACK_BLOCK_SIZE);
        walk.position += gcr::TRACK_BLOCK_SIZE;
    } else {
        // A block cut short is read up to the dump's end, where every later
        // read finds nothing.
        walk.position = std::max(walk.position, dump.bytes.size());
    }
    walk.cursor += TRACK_TABLE_PAIR_SIZE;
    return read;
}

std::size_t track18_block_index(DumpView dump)
{
    assert(header_ok(dump));
    return dump.bytes[TRACK18_PAIR_OFFSET] == TRACK18_HALF_TRACK ? TRACK18_WHOLE_TRACK_BLOCK
                                                                 : TRACK18_HALF_TRACK_BLOCK;
}

} // namespace rawdump
