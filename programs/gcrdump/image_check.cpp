// Telling a file's kind and checking it by the rules of its kind.
#include "image_check.hpp"

#include "gcr/d64_check.hpp"
#include "gcr/d64_image.hpp"
#include "gcr/g64_check.hpp"
#include "gcr/g64_reader.hpp"
#include "input_source.hpp"

namespace gcrdump {

CheckedFile check_file(std::span<const std::uint8_t> bytes)
{
    CheckedFile checked;
    const FileKind kind = file_kind(bytes);
    // Tested before the length, so that a very long dump is still named a dump and its user sent
    // to info.
    if (kind == FileKind::dump) {
        checked.type = "dump";
        checked.refusal = "a raw track dump, not an image: gcrdump info reports on dumps";
        return checked;
    }
    // `bytes` may be just the start of a longer file, so this has to come before the checkers,
    // which would otherwise judge a partial image. `type` stays null even with a G64 signature.
    if (too_long_for_image(bytes)) {
        checked.refusal = "not an image: " + too_long_for_image_text();
        return checked;
    }
    if (kind == FileKind::g64) {
        checked.type = "G64";
        checked.findings = gcr::check_g64(gcr::read_g64(bytes));
    } else {
        checked.type = "D64";
        checked.findings = gcr::check_d64(gcr::view_d64(bytes));
    }
    return checked;
}

} // namespace gcrdump
