// The tally of disk IDs: a short list of distinct IDs with their counts,
// in the order first met.
#include "gcr/id_tally.hpp"

namespace gcr {

const char* id_source_name(IdSource source)
{
    switch (source) {
    case IdSource::track18: return "track 18";
    case IdSource::majority: return "majority of headers";
    case IdSource::none: break;
    }
    return "none";
}

void IdTally::add(const DiskId& seen)
{
    for (std::size_t i = 0; i < distinct; ++i)
        if (id[i] == seen) {
            ++count[i];
            return;
        }
    if (distinct < MAX_DISTINCT_IDS) {
        id[distinct] = seen;
        count[distinct++] = 1;
    }
}

void IdTally::add_sound_headers(const Census& census)
{
    for (int i = 0; i < census.headers; ++i) {
        const HeaderSeen& h = census.header[static_cast<std::size_t>(i)];
        if (h.sound)
            add(h.id);
    }
}

std::optional<DiskId> IdTally::most() const
{
    int best = 0;
    std::optional<DiskId> out;
    for (std::size_t i = 0; i < distinct; ++i)
        if (count[i] > best) {
            best = count[i];
            out = id[i];
        }
    return out;
}

} // namespace gcr
