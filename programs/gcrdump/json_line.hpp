// JSON as gcrdump's commands print it: one compact object per line.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace gcrdump {

using Json = nlohmann::ordered_json;

// A JSON line as every command prints it: compact, invalid UTF-8 replaced.
inline std::string json_line(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace gcrdump
