// What became of one image, and the exit status of a whole call.
//
// Every command ends with 0 when every image was written and is clean, 1
// when every image was written but some are not clean, and 2 on a usage
// error or when any image could not be written.
#pragma once

#include <algorithm>

namespace gcrdump {

inline constexpr int STATUS_CLEAN = 0;
inline constexpr int STATUS_FAULTS = 1;
inline constexpr int STATUS_FAILED = 2;

enum class ImageStatus { clean, faults, failed };

// As JSON lines name it: "clean", "faults", "failed".
constexpr const char* status_name(ImageStatus status)
{
    switch (status) {
    case ImageStatus::clean: return "clean";
    case ImageStatus::faults: return "faults";
    case ImageStatus::failed: break;
    }
    return "failed";
}

constexpr int exit_status(ImageStatus status)
{
    switch (status) {
    case ImageStatus::clean: return STATUS_CLEAN;
    case ImageStatus::faults: return STATUS_FAULTS;
    case ImageStatus::failed: break;
    }
    return STATUS_FAILED;
}

// The status of a call: the worst of its parts.
constexpr int worst(int a, int b)
{
    return std::max(a, b);
}

} // namespace gcrdump
