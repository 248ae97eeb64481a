// gcrdump d64: the D64 image of every track the disk uses, its summary
// line and its JSON object.
#include <string>

#include "commands.hpp"
#include "conversion.hpp"
#include "d64_image.hpp"

namespace gcrdump {
namespace {

// Sectors without revolutions: `disk.slot` is left as it was constructed, so nothing here may read
// it.
constexpr DecodeParts PARTS = {false, true};

MadeImage make(const DecodedDisk& disk, const Options& options)
{
    D64Image image = make_d64_image(disk, options.tracks);
    MadeImage made;
    made.clean = image.clean();
    made.warnings = decode_warnings(disk, PARTS);
    made.summary = d64_summary(image);
    made.fields = {{"tracks", image.tracks},
                   {"id", id_json(image.id)},
                   {"sectors", image.sectors},
                   {"good", image.good},
                   {"codes", image.codes}};
    // Only the bytes are moved out, after the summary and the fields have been taken from `image`.
    made.bytes = std::move(image.bytes);
    return made;
}

} // namespace

int run_d64(const Options& options, std::FILE* out, std::FILE* err)
{
    // The null refusal lets G64 images in as input. The null fields repeat the keys that make
    // fills, so a failed dump's JSON object has the same keys as a converted one's.
    const ImageFormat format{".d64", nullptr, PARTS, [&](const DecodedDisk& disk) { return make(disk, options); },
                             {{"tracks", nullptr}, {"id", nullptr}, {"sectors", nullptr}, {"good", nullptr},
                              {"codes", nullptr}}};
    return run_conversions(options, format, out, err);
}

} // namespace gcrdump
