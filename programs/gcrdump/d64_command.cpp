// gcrdump d64: the D64 image of every track the disk uses, its summary
// line and its JSON object.
#include <string>

#include "commands.hpp"
#include "conversion.hpp"
#include "d64_image.hpp"
#include "dumpreport/report.hpp"

namespace gcrdump {
namespace {

MadeImage make(const DecodedDisk& disk, const Options& options)
{
    D64Image image = make_d64_image(disk, options.tracks);
    MadeImage made;
    made.clean = image.clean();
    if (disk.blocks.by_walk)
        made.warnings.emplace_back("no track-table pair names a half track from 2 to 85; the full tracks take "
                                   "the blocks the converters' walk takes");
    switch (image.id.source) {
    case gcr::IdSource::track18:
        break;
    case gcr::IdSource::majority:
        made.warnings.push_back("track 18 holds no header of sector 0; sectors decoded against " +
                                dumpreport::id_text(image.id.id) + ", the ID most headers carry");
        break;
    case gcr::IdSource::none:
        made.warnings.push_back("no header carries a disk ID; sectors decoded against " + dumpreport::id_text(image.id.id));
        break;
    }
    made.summary = counted(image.tracks, "track", "tracks") + ", " + counted(image.sectors, "sector", "sectors") +
                   ", " + std::to_string(image.good) + " good";
    made.fields = {{"tracks", image.tracks},
                   {"id", {{"bytes", {image.id.id[0], image.id.id[1]}},
                           {"source", gcr::id_source_name(image.id.source)}}},
                   {"sectors", image.sectors},
                   {"good", image.good},
                   {"codes", image.codes}};
    made.bytes = std::move(image.bytes);
    return made;
}

} // namespace

int run_d64(const Options& options, std::FILE* out, std::FILE* err)
{
    const ImageFormat format{".d64", nullptr, {false, true}, [&](const DecodedDisk& disk) { return make(disk, options); },
                             {{"tracks", nullptr}, {"id", nullptr}, {"sectors", nullptr}, {"good", nullptr},
                              {"codes", nullptr}}};
    return run_conversions(options, format, out, err);
}

} // namespace gcrdump
