// gcrdump g64: the G64 image of every slot the dump can fill, its summary
// line and its JSON object.
#include <string>

#include "commands.hpp"
#include "conversion.hpp"
#include "g64_image.hpp"

namespace gcrdump {
namespace {

constexpr DecodeParts PARTS = {true, false};

// A G64 image holds its slots already: the command has nothing to add.
constexpr const char* G64_INPUT_REFUSAL = "a G64 image already: gcrdump g64 converts raw track dumps only";

MadeImage make(const DecodedDisk& disk, const Options& options)
{
    const G64Image image = make_g64_image(disk.slot, options.max_track_size);
    MadeImage made;
    made.clean = image.clean;
    made.warnings = decode_warnings(disk, PARTS);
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
    made.summary = g64_summary(image);
    made.fields = {{"slots", slots}};
    made.bytes = image.bytes;
    return made;
}

} // namespace

int run_g64(const Options& options, std::FILE* out, std::FILE* err)
{
    const ImageFormat format{".g64", G64_INPUT_REFUSAL, PARTS,
                             [&](const DecodedDisk& disk) { return make(disk, options); }, {{"slots", nullptr}}};
    return run_conversions(options, format, out, err);
}

} // namespace gcrdump
