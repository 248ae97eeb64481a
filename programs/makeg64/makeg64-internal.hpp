// The parts of makeg64 that tests and fuzz targets call directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "dump/dump.hpp"
#include "support/image_output.hpp"
#include "support/outcome.hpp"

namespace makeg64 {

// Writes `values` to `image` as one piece of 4 * size bytes, each value
// least significant byte first. Gives 0 when it was written, else -1.
int write_le32_array(support::ImageSink& image, std::span<const std::uint32_t> values);

// The conversion once the image exists: the G64 of `dump`, whose header
// has been checked, written to `image`; progress on `out`, a failure's one
// message on `err`. Gives converted or failed.
support::Outcome convert(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err);

} // namespace makeg64
