// Helpers of the end-to-end tests: what a converter's console output must
// look like around its progress text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cli {

// Exit status of every run, a complete conversion included: -1 as the
// shell sees it.
inline constexpr int EXIT_STATUS = 255;

// printf into a std::string, for expected console lines.
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char line[256];
    std::snprintf(line, sizeof line, pattern, args...);
    return line;
}

// Passes when `out` is the banner of the program titled `title` (an empty
// line, the title line, one line of authorship, "Version 0.35", an empty
// line) followed by exactly `rest`.
inline ::testing::AssertionResult banner_then(const std::string& out, const std::string& title,
                                              const std::string& rest)
{
    const std::string head = "\n" + title + "\n";
    const std::string version = "Version 0.35\n\n";
    if (out.compare(0, head.size(), head) != 0)
        return ::testing::AssertionFailure() << "output does not begin with the title line:\n" << out.substr(0, 200);
    const std::size_t author_end = out.find('\n', head.size());
    if (author_end == std::string::npos || author_end == head.size())
        return ::testing::AssertionFailure() << "no authorship line after the title";
    const std::size_t version_at = author_end + 1;
    if (out.compare(version_at, version.size(), version) != 0)
        return ::testing::AssertionFailure() << "no \"Version 0.35\" line after one authorship line:\n"
                                             << out.substr(0, 300);
    const std::string after = out.substr(version_at + version.size());
    if (after != rest) {
        std::size_t at = 0;
        while (at < after.size() && at < rest.size() && after[at] == rest[at])
            ++at;
        const std::size_t from = at < 60 ? 0 : at - 60;
        return ::testing::AssertionFailure()
               << "output after the banner differs at byte " << at << "\n  actual:   ..." << after.substr(from, 160)
               << "\n  expected: ..." << rest.substr(from, 160);
    }
    return ::testing::AssertionSuccess();
}

// The position of the first difference of two byte strings, or their
// common length when one is a prefix of the other; for failure messages.
template <typename Bytes>
std::size_t first_difference(const Bytes& a, const Bytes& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

} // namespace cli
