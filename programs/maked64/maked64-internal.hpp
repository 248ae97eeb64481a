// The part of maked64 that tests and fuzz targets call directly.
#pragma once

#include <cstdio>

#include "dump/dump.hpp"
#include "support/image_output.hpp"
#include "support/outcome.hpp"

namespace maked64 {

// The conversion once the image exists: the disk ID of track 18, then the
// sectors of tracks 1 to 35 and the error bytes of `dump`, whose header
// has been checked, written to `image`; the ID line and progress on `out`,
// a failure's one message on `err`. Gives converted or failed.
support::Outcome convert(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err);

} // namespace maked64
