// gcrdump g64: the G64 image of every slot the dump can fill, its summary
// line and its JSON object.
#include <string>

#include "commands.hpp"
#include "conversion.hpp"
#include "g64_image.hpp"

namespace gcrdump {
namespace {

// "track 18" for a full track's slot, "track 18.5" for a half track's.
std::string slot_name(std::size_t slot)
{
    const int half_track = gcr::g64_half_track_of_slot(slot);
    return "track " + std::to_string(half_track / 2) + (half_track % 2 != 0 ? ".5" : "");
}

Json optional_number(const std::optional<std::size_t>& n)
{
    return n ? Json(*n) : Json(nullptr);
}

// A G64 image holds its slots already: the command has nothing to add.
const char* G64_INPUT_REFUSAL = "a G64 image already: gcrdump g64 converts raw track dumps only";

const char* WALK_WARNING = "no track-table pair names a half track from 2 to 85; the full tracks take the blocks "
                           "the converters' walk takes, and the half tracks none";

MadeImage make(const DecodedDisk& disk, const Options& options)
{
    const G64Image image = make_g64_image(disk, options.max_track_size);
    MadeImage made;
    made.clean = image.clean;
    if (disk.blocks.by_walk)
        made.warnings.emplace_back(WALK_WARNING);
    Json slots = Json::array();
    for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
        const G64SlotFacts& f = image.slot[slot];
        if (f.cut)
            made.warnings.push_back(slot_name(slot) + " cut from " + std::to_string(f.revolution) + " to " +
                                    std::to_string(image.max_track_size) + " bytes");
        slots.push_back({{"slot", slot},
                         {"half_track", gcr::g64_half_track_of_slot(slot)},
                         {"block", optional_number(f.block)},
                         {"zone", f.zone},
                         {"length", optional_number(f.length)},
                         {"filler", f.filler},
                         {"cut", f.cut}});
    }
    made.summary = counted(image.tracks, "track", "tracks");
    if (image.fillers != 0)
        made.summary += " (" + counted(image.fillers, "filler", "fillers") + ")";
    made.summary += ", " + counted(image.half_tracks, "half track", "half tracks");
    made.summary += image.longest != 0 ? ", longest revolution " + std::to_string(image.longest) : ", no revolution";
    made.fields = {{"slots", slots}};
    made.bytes = image.bytes;
    return made;
}

} // namespace

int run_g64(const Options& options, std::FILE* out, std::FILE* err)
{
    const ImageFormat format{".g64", G64_INPUT_REFUSAL, {true, false}, [&](const DecodedDisk& disk) { return make(disk, options); },
                             {{"slots", nullptr}}};
    return run_conversions(options, format, out, err);
}

} // namespace gcrdump
