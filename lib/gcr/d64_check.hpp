// The checks of a D64 image from any writer.
//
// Refused by common readers: a size that is none of D64_KNOWN_SIZES.
// Notes: an error byte 0 (used for "no error", which is 1) and an error
// byte no drive reports, each run of equal bytes in one finding; and the
// DOS's structures: the BAM's link in range, its free counts agreeing with
// its bitmaps (tracks 1 to 35); the directory chain staying on track 18,
// in range, without a loop; every file's chain (and a REL file's side
// sectors) in range, without a loop, inside the image, sharing no sector
// with another file or the directory; and for a closed file a proper end
// (its last sector's index 2 or more) and a block count equal to its
// chain's length (side sectors included). An unclosed file's end and
// count are not judged (the DOS never finished them), nor anything a chain
// would read behind a sector its error byte says could not be read. An
// image without a readable track 18 sector 0 has no directory to check.
#pragma once

#include "gcr/d64_directory.hpp"
#include "gcr/d64_image.hpp"
#include "gcr/finding.hpp"

namespace gcr {

// The findings of `image`, in this order: size, error bytes, BAM,
// directory, files in directory order. None for a sound image.
Findings check_d64(const D64View& image);

// How findings name a directory entry: entry 3 "HELLO" (counted from 1
// over all entries, scratched ones too; the name as petscii_name_text
// shows it).
std::string d64_entry_name(std::size_t slot, std::span<const std::uint8_t> name);

} // namespace gcr
