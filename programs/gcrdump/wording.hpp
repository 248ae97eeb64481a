// How gcrdump's lines are worded: counts with their nouns, the names of
// tracks, and JSON lines as every command prints them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gcr/id_tally.hpp"
#include "gcr/g64_format.hpp"

namespace gcrdump {

using Json = nlohmann::ordered_json;

// A count with its noun, one or many: "1 filler", "3 fillers".
inline std::string counted(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The parts with `separator` between them: "0, 5, 7".
inline std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

// "track 18" for a full track's slot, "track 18.5" for a half track's.
inline std::string slot_name(std::size_t slot)
{
    const int half_track = gcr::g64_half_track_of_slot(slot);
    return "track " + std::to_string(half_track / 2) + (half_track % 2 != 0 ? ".5" : "");
}

// A number, or null for none.
inline Json optional_number(const std::optional<std::size_t>& n)
{
    return n ? Json(*n) : Json(nullptr);
}

// A disk ID as JSON objects give it: {"bytes": [b0, b1], "source": ...}.
inline Json id_json(const gcr::FoundId& id)
{
    return {{"bytes", {id.id[0], id.id[1]}}, {"source", gcr::id_source_name(id.source)}};
}

// A JSON line: compact, invalid UTF-8 replaced, ended by a newline.
inline std::string json_line(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace gcrdump
