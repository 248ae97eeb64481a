// What verify says of one file: a G64 image (its signature) checked as a
// G64, a dump (its magic) refused, for `info` reports on dumps, and any
// other file checked as a D64, so that a file of an odd size is a D64 with
// a finding. A file longer than IMAGE_SIZE_LIMIT is no image at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gcr/finding.hpp"

namespace gcrdump {

struct CheckedFile {
    // "G64" or "D64"; "dump" for a dump; null for a file too long for an image.
    const char* type = nullptr;
    // The findings, when the file was checked; none for a sound image.
    std::optional<gcr::Findings> findings;
    // Why it was not checked, when it was not.
    std::string refusal;
};

// Checks the file whose first bytes are `bytes`: all of it, or its first
// IMAGE_SIZE_LIMIT + 1 bytes when it is longer (read_whole_file's `kept`).
// Reads only inside `bytes`.
CheckedFile check_file(std::span<const std::uint8_t> bytes);

} // namespace gcrdump
