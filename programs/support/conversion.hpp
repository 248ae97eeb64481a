// A converter's run over its two files, in the order both converters keep:
// the dump opened, read and checked, the image refused when it is the dump,
// then created, converted into and closed with its outcome checked.
#pragma once

#include <cstdio>
#include <string>

#include "dump/dump.hpp"
#include "support/dump_input.hpp"
#include "support/image_output.hpp"
#include "support/outcome.hpp"

namespace support {

// A conversion once the image exists: converted or failed (after its message).
using Convert = Outcome (*)(rawdump::DumpView dump, ImageSink& image, std::FILE* out, std::FILE* err);

// Runs `convert` from the dump `dump_name` into the image `image_name`.
// Gives refused when the image was never created (each case with its one
// message), failed when the conversion or the image's close failed.
Outcome convert_files(const std::string& dump_name, const std::string& image_name, const DumpNames& dump_names,
                      const ImageNames& image_names, Convert convert, std::FILE* out, std::FILE* err);

} // namespace support
