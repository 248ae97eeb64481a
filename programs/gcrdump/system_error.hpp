// The system's reason for a failure, as messages give it.
#pragma once

#include <array>
#include <cstring>
#include <string>

namespace gcrdump {

// strerror's text for `error` ("No space left on device"), safe to call
// from several threads at once.
inline std::string system_reason(int error)
{
    std::array<char, 256> buffer{};
    // The GNU strerror_r gives the text, in `buffer` or a static string.
    return ::strerror_r(error, buffer.data(), buffer.size());
}

} // namespace gcrdump
