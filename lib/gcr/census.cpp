// The census of a track: a walk over the sync index of the prepared
// revolution (or a scan of a block), counting syncs and stretches and
// decoding the header block behind each sync.
#include "gcr/census.hpp"

#include <algorithm>

#include "gcr/sync-internal.hpp"

namespace gcr {
namespace {

void note_header(const std::uint8_t* gcr, Census& census)
{
    HeaderBlock h{};
    decode_header_block(gcr, h);
    if (h[HEADER_MARK] != HEADER_BLOCK_MARKER || census.headers >= static_cast<int>(census.header.size()))
        return;
    HeaderSeen& seen = census.header[static_cast<std::size_t>(census.headers++)];
    seen.track = h[HEADER_TRACK];
    seen.sector = h[HEADER_SECTOR];
    seen.id = {h[HEADER_ID0], h[HEADER_ID1]};
    seen.sound = header_block_sound(h);
}

void clear(Census& census)
{
    census.syncs = 0;
    census.longest_stretch = 0;
    census.headers = 0;
}

} // namespace

void census_revolution(const PreparedTrack& t, Census& census)
{
    clear(census);
    const std::size_t n = t.length;
    if (n == 0)
        return;
    // The index walks the copies from the first one's start, which brings
    // it into step with the bytes whatever the revolution begins with; each
    // sync of the disk is then met once with its position after it in the
    // second copy, and a sync whose run crosses the wrap is seen whole.
    std::size_t first = 0, previous = 0;
    bool seen = false;
    for_each_sync_end(t.sync_ends.data(), 2 * n, [&](std::size_t at) {
        if (at < n)
            return true;
        if (!seen)
            first = at;
        else
            census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(at - previous));
        seen = true;
        previous = at;
        ++census.syncs;
        // The same bytes in the first copy have the header's ten behind them
        // (a revolution shorter than a header has none).
        if (at - n + HEADER_GCR_SIZE <= 2 * n)
            note_header(t.copies.data() + at - n, census);
        return true;
    });
    // The stretch from the last sync round to the first.
    if (seen)
        census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(first + n - previous));
}

void census_stream(BlockView block, Census& census)
{
    clear(census);
    const std::uint8_t* const start = block.data();
    const std::uint8_t* const end = start + block.size();
    const std::uint8_t* cursor = start;
    const std::uint8_t* previous = start;
    while (seek_sync(cursor, end)) {
        census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(cursor - previous));
        previous = cursor;
        ++census.syncs;
        if (end - cursor >= static_cast<std::ptrdiff_t>(HEADER_GCR_SIZE))
            note_header(cursor, census);
    }
    census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(end - previous));
}

bool holds_own_header(const PreparedTrack& revolution, int track, Census& census)
{
    census_revolution(revolution, census);
    for (int i = 0; i < census.headers; ++i) {
        const HeaderSeen& h = census.header[static_cast<std::size_t>(i)];
        if (h.sound && h.track == track)
            return true;
    }
    return false;
}

} // namespace gcr
