// Naming an image after its dump.
#pragma once

#include <string>
#include <string_view>

namespace support {

// `name` with the last extension of its final path component replaced by
// `extension`: everything from the component's last '.' on, unless that
// '.' is the component's first character (a hidden file's name, which is
// no extension); with no extension, `extension` is appended.
std::string replace_last_extension(const std::string& name, std::string_view extension);

} // namespace support
