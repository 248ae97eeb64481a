// Each program's man page against the program itself: the SYNOPSIS of
// man/<program>.1 must name the same arguments, in the same order and with
// the same brackets, as the usage text the built program prints, and every
// page in man/ must belong to a program of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.hpp"

namespace {

namespace fs = std::filesystem;

// A program, where it is built, and the arguments that make it print its
// usage text ("Usage: " and the synopsis, one line per form).
struct PageCase {
    const char* program;
    const char* path;
    std::vector<std::string> usage_args;
};

const std::vector<PageCase> PAGES = {
    {"makeg64", MAKEG64_PATH, {}},
    {"maked64", MAKED64_PATH, {}},
    {"dumpinfo", DUMPINFO_PATH, {}},
    {"gcrdump", GCRDUMP_PATH, {"--help"}},
};

// Collapses runs of white space into one space and trims both ends.
std::string squeeze(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n';
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The text of a roff line with its escapes resolved: font changes (\fB,
// \f[BI]) and zero-width marks vanish, \- is a hyphen, \(dq a quote, "\ "
// a space.
std::string unescape(const std::string& roff)
{
    std::string out;
    std::size_t i = 0;
    while (i < roff.size()) {
        if (roff[i] != '\\' || i + 1 == roff.size()) {
            out += roff[i++];
            continue;
        }
        const char e = roff[i + 1];
        i += 2;
        if (e == 'f') {
            const std::size_t close = roff.find(']', i);
            i = i < roff.size() && roff[i] == '[' && close != std::string::npos ? close + 1 : i + 1;
        } else if (e == '(') {
            out += roff.compare(i, 2, "dq") == 0 ? "\"" : "?";
            i += 2;
        } else if (e == '-' || e == '\\') {
            out += e;
        } else if (e == ' ' || e == '~') {
            out += ' ';
        } // \& and \| print nothing
    }
    return out;
}

// A macro line's arguments, words or "quoted groups".
std::vector<std::string> macro_arguments(const std::string& rest)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            ++i;
        } else if (rest[i] == '"') {
            const std::size_t end = rest.find('"', i + 1);
            args.push_back(rest.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? rest.size() : end + 1;
        } else {
            const std::size_t end = std::min(rest.find(' ', i), rest.size());
            args.push_back(rest.substr(i, end - i));
            i = end;
        }
    }
    return args;
}

// The SYNOPSIS section of a man(7) page as the reader sees it, cut into one
// synopsis per form of the command, each beginning with `program`.
std::vector<std::string> page_synopses(const fs::path& page, const std::string& program)
{
    std::ifstream in(page);
    std::string line;
    bool inside = false;
    std::string text;
    while (std::getline(in, line)) {
        if (line.starts_with(".SH")) {
            if (inside)
                break;
            inside = line.find("SYNOPSIS") != std::string::npos;
            continue;
        }
        if (!inside)
            continue;
        if (!line.starts_with(".")) {
            text += ' ';
            text += unescape(line);
            continue;
        }
        const std::size_t space = std::min(line.find(' '), line.size());
        const std::string macro = line.substr(1, space - 1);
        const auto args = macro_arguments(space < line.size() ? line.substr(space + 1) : "");
        // .B and .I set their words in one font; .BR, .RI and the other
        // pairs alternate two fonts and join their arguments without space.
        const bool one_font = macro == "B" || macro == "I" || macro == "SY";
        const bool alternating = macro == "BR" || macro == "RB" || macro == "IR" || macro == "RI" ||
                                 macro == "BI" || macro == "IB";
        std::string joined;
        for (const auto& a : args) {
            if (!joined.empty() && !alternating)
                joined += ' ';
            joined += unescape(a);
        }
        if (macro == "OP")
            joined = '[' + joined + ']';
        if (one_font || alternating || macro == "OP") {
            text += ' ';
            text += joined;
        }
    }
    std::vector<std::string> synopses;
    std::istringstream words(squeeze(text));
    std::string word;
    while (words >> word) {
        if (word == program || synopses.empty())
            synopses.push_back(word);
        else
            synopses.back() += " " + word;
    }
    return synopses;
}

// The forms the program's usage text names, without "Usage: ": the line
// that holds it, and the lines right after it that are indented to it.
std::vector<std::string> usage_synopses(const std::string& text)
{
    std::vector<std::string> synopses;
    std::istringstream lines(text);
    std::string line;
    const std::string lead = "Usage: ";
    std::size_t indent = std::string::npos;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(lead);
        if (at != std::string::npos) {
            synopses.push_back(squeeze(line.substr(at + lead.size())));
            indent = at + lead.size();
        } else if (indent != std::string::npos && line.size() > indent &&
                   line.find_first_not_of(' ') == indent) {
            synopses.push_back(squeeze(line));
        } else {
            indent = std::string::npos;
        }
    }
    return synopses;
}

TEST(ManPage, SynopsisNamesTheArgumentsOfTheUsageText)
{
    for (const auto& c : PAGES) {
        SCOPED_TRACE(c.program);
        const fs::path page = fs::path(MAN_DIR) / (std::string(c.program) + ".1");
        ASSERT_TRUE(fs::exists(page)) << page;
        const fixture::TempDir dir;
        const auto r = fixture::run(c.path, c.usage_args, dir.path);
        const auto usage = usage_synopses(r.out + r.err);
        ASSERT_FALSE(usage.empty()) << "no usage text:\n" << r.out << r.err;
        EXPECT_EQ(page_synopses(page, c.program), usage);
    }
}

TEST(ManPage, EveryPageBelongsToAProgramOfTheTable)
{
    for (const auto& entry : fs::directory_iterator(MAN_DIR)) {
        if (entry.path().extension() != ".1")
            continue;
        const std::string name = entry.path().stem().string();
        EXPECT_TRUE(std::any_of(PAGES.begin(), PAGES.end(), [&](const PageCase& c) { return name == c.program; }))
            << entry.path() << " has no row in PAGES";
    }
}

} // namespace
