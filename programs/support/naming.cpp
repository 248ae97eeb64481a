// The image named beside its dump.
#include "support/naming.hpp"

namespace support {

std::string replace_last_extension(const std::string& name, std::string_view extension)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A '.' before the final component, or the component's leading '.' of a
    // hidden file, is no extension.
    const bool has_extension = dot != std::string::npos && dot > component;
    return name.substr(0, has_extension ? dot : name.size()) + std::string(extension);
}

} // namespace support
