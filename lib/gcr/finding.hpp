// A finding of an image check: the rule an image breaks, where, and
// whether common readers refuse the image (or the track) for it.
#pragma once

#include <string>
#include <vector>

namespace gcr {

struct Finding {
    // The rule, as a short text that stays the same from image to image
    // ("offset outside the file"), so that findings can be counted and
    // searched for.
    std::string rule;
    // Where the image breaks it, with the values that break it ("slot 34
    // (track 18): offset 400000, file 333744 bytes").
    std::string where;
    // Common readers refuse the image, or the track, for it; otherwise it is
    // a note worth knowing (a protection's long track, two slots sharing a
    // record, a sector that does not read).
    bool refused = false;
};

using Findings = std::vector<Finding>;

} // namespace gcr
