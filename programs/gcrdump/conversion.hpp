// What g64 and d64 share: for each dump (or G64 image) of the call, the
// input loaded and checked, its disk decoded, the image made by the
// command's format and written safely, and one line (or JSON object)
// telling what came of it; all in parallel, printed in the order of the
// arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli.hpp"
#include "disk.hpp"
#include "wording.hpp"

namespace gcrdump {

// What a format made of one decoded disk.
struct MadeImage {
    std::vector<std::uint8_t> bytes;
    bool clean = false;
    std::vector<std::string> warnings; // each without the program's and dump's names
    std::string summary;               // what the image holds: "42 tracks (3 fillers), ..."
    Json fields = Json::object();      // the JSON fields after "error"
};

struct ImageFormat {
    const char* extension;             // of an image named beside its dump: ".g64"
    const char* g64_refusal;           // why a G64 image is no input; null when it is one
    DecodeParts parts;                 // what of the disk the image needs
    std::function<MadeImage(const DecodedDisk&)> make;
    Json failed_fields;                // the JSON fields when there is no image: each null
};

// Converts every dump of `options` into its image; gives the exit status.
int run_conversions(const Options& options, const ImageFormat& format, std::FILE* out, std::FILE* err);

} // namespace gcrdump
