// Helpers of the end-to-end tests: what a converter's console output must
// look like around its progress text, and the runs that both converters
// must meet alike (refusals, naming, a full device), each fed with the
// program's own table of cases.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fixture.hpp"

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

// --- running a converter -------------------------------------------------

namespace fs = std::filesystem;
using fixture::Bytes;

// What the shared checks need to know of a converter: where it is built and
// the title line of its banner.
struct Program {
    const char* path;
    std::string title;
};

// Prepares a test directory before a run: writes the dump, makes links.
using Setup = std::function<void(const fs::path&)>;

// Passes when two byte strings are equal; else says where they part.
inline ::testing::AssertionResult same_bytes(const Bytes& actual, const Bytes& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference at byte " << first_difference(actual, expected)
                                         << " (sizes " << actual.size() << " and " << expected.size() << ")";
}

// Runs `program` on `dump` written as disk.raw with that one argument, and
// checks the exit status, the banner followed by `progress`, and `err` on
// standard error; returns the image then found under `image`.
inline Bytes convert(const Program& program, const Bytes& dump, const std::string& progress, const std::string& err,
                     const char* image)
{
    fixture::TempDir dir;
    fixture::write_file(dir.path / "disk.raw", dump);
    const auto r = fixture::run(program.path, {"disk.raw"}, dir.path);
    EXPECT_EQ(r.status, EXIT_STATUS);
    EXPECT_TRUE(banner_then(r.out, program.title, progress));
    EXPECT_EQ(r.err, err);
    return fixture::read_file(dir.path / image);
}

// --- runs that stop before converting --------------------------------------

// Writes `dump()` as disk.raw; the dump is made when the setup runs.
inline Setup writes_dump(Bytes (*dump)())
{
    return [dump](const fs::path& d) { fixture::write_file(d / "disk.raw", dump()); };
}

// Leaves the directory empty: the dump is missing.
inline Setup writes_nothing()
{
    return [](const fs::path&) {};
}

// A header one byte short of its 256, written out here so that a wrong
// constant in the reader shows.
inline constexpr std::size_t SHORT_HEADER = 255;

// Writes a dump whose header stops one byte short, its magic whole.
inline Setup writes_short_header()
{
    return [](const fs::path& d) {
        Bytes dump = fixture::build_dump({});
        dump.resize(SHORT_HEADER);
        fixture::write_file(d / "disk.raw", dump);
    };
}

// Writes `dump()` with byte `at` changed to `value`.
inline Setup writes_dump_with(Bytes (*dump)(), std::size_t at, std::uint8_t value)
{
    return [dump, at, value](const fs::path& d) {
        Bytes bytes = dump();
        bytes[at] = value;
        fixture::write_file(d / "disk.raw", bytes);
    };
}

// Writes `dump()` with its magic in lower case.
inline Setup writes_lower_case_magic(Bytes (*dump)())
{
    return [dump](const fs::path& d) {
        Bytes bytes = dump();
        const std::string lower = "orka-1541-raw";
        std::copy(lower.begin(), lower.end(), bytes.begin());
        fixture::write_file(d / "disk.raw", bytes);
    };
}

// A run that must stop with one message on standard error, leaving the
// directory with exactly `files_after`.
struct RefusalCase {
    const char* name;
    Setup setup;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> files_after;
};

// Runs `program` as each case says: the banner alone on standard output,
// the case's message, and no image.
inline void check_refusals(const Program& program, std::span<const RefusalCase> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        c.setup(dir.path);
        const auto r = fixture::run(program.path, c.args, dir.path);
        EXPECT_EQ(r.status, EXIT_STATUS);
        EXPECT_TRUE(banner_then(r.out, program.title, ""));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(fixture::listing(dir.path), c.files_after);
    }
}

// The dump reader's refusals, the same texts in both programs: a header
// cut short, a magic with byte `spoilt_at` set to `spoilt_value`, a magic
// in lower case; each on `dump()` as disk.raw, given as the one argument.
inline std::vector<RefusalCase> bad_header_cases(Bytes (*dump)(), std::size_t spoilt_at, std::uint8_t spoilt_value)
{
    const std::string not_a_dump = "input file disk.raw isn't an orka data file!\n";
    return {
        {"header of 255 bytes, magic and all", writes_short_header(), {"disk.raw"},
         "Cannot read header from orka image.\n", {"disk.raw"}},
        {"wrong magic", writes_dump_with(dump, spoilt_at, spoilt_value), {"disk.raw"}, not_a_dump, {"disk.raw"}},
        {"magic in lower case", writes_lower_case_magic(dump), {"disk.raw"}, not_a_dump, {"disk.raw"}},
    };
}

// --- an image name that is the dump itself -----------------------------

// No second name for the dump.
inline Setup no_link()
{
    return [](const fs::path&) {};
}

// Makes `name` a hard link to disk.raw.
inline Setup hard_link(const char* name)
{
    return [name](const fs::path& d) { fs::create_hard_link(d / "disk.raw", d / name); };
}

// Makes `name` a symbolic link to disk.raw.
inline Setup symbolic_link(const char* name)
{
    return [name](const fs::path& d) { fs::create_symlink("disk.raw", d / name); };
}

// The dump written as `dump`, given a second name by `link`; the run with
// `args` must refuse `image` as the dump itself.
struct SameFileCase {
    const char* name;
    const char* dump;
    Setup link;
    std::vector<std::string> args;
    const char* image;
};

// Runs each case on `dump`: the banner alone, `message` (a pattern for the
// image's name) on standard error, and the dump unchanged.
inline void check_same_file_refusals(const Program& program, std::span<const SameFileCase> cases, const Bytes& dump,
                                     const char* message)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        fixture::write_file(dir.path / c.dump, dump);
        c.link(dir.path);
        const auto r = fixture::run(program.path, c.args, dir.path);
        EXPECT_EQ(r.status, EXIT_STATUS);
        EXPECT_TRUE(banner_then(r.out, program.title, ""));
        EXPECT_EQ(r.err, format(message, c.image));
        EXPECT_TRUE(fixture::read_file(dir.path / c.dump) == dump) << "the dump was changed";
    }
}

// --- naming the image --------------------------------------------------

// The dump written as `dump` and run with `args` must give `image`.
struct NamingCase {
    const char* dump;
    std::vector<std::string> args;
    const char* image;
};

// Runs each case on `dump` in a directory that also holds "dir.x": no
// message, the dump, "dir.x" and the named image alone, holding `image`.
inline void check_naming(const Program& program, std::span<const NamingCase> cases, const Bytes& dump,
                         const Bytes& image)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        fixture::TempDir dir;
        fs::create_directory(dir.path / "dir.x");
        fixture::write_file(dir.path / c.dump, dump);
        const auto r = fixture::run(program.path, c.args, dir.path);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> files = {"dir.x", c.dump, c.image};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(fixture::listing(dir.path), files);
        EXPECT_TRUE(fixture::read_file(dir.path / c.image) == image);
    }
}

// --- a full device and the example dump --------------------------------

// Runs `program` with `args` in `dir`, where the image reaches a full
// device: the exit status, the one message `err`, and progress text that
// begins the `full` progress of a complete run. Returns that progress, or
// nothing when the output has no banner.
inline std::optional<std::string> progress_until_full(const Program& program, const fs::path& dir,
                                                      const std::vector<std::string>& args, const std::string& err,
                                                      const std::string& full)
{
    const auto r = fixture::run(program.path, args, dir);
    EXPECT_EQ(r.status, EXIT_STATUS);
    EXPECT_EQ(r.err, err);
    const std::string banner_end = "Version 0.35\n\n";
    const std::size_t at = r.out.find(banner_end);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return std::nullopt;
    const std::string progress = r.out.substr(at + banner_end.size());
    EXPECT_TRUE(banner_then(r.out, program.title, progress));
    EXPECT_EQ(full.compare(0, progress.size(), progress), 0) << progress;
    return progress;
}

// Runs `program` on a copy of the example dump in `dir` with that one
// argument, and checks the exit status and a silent standard error; nothing
// when there is no example dump.
inline std::optional<fixture::RunResult> convert_example(const Program& program, const fs::path& dir)
{
    const fs::path example = fs::path(EXAMPLES_DIR) / "disk.raw";
    if (!fs::exists(example))
        return std::nullopt;
    fs::copy_file(example, dir / "disk.raw");
    auto r = fixture::run(program.path, {"disk.raw"}, dir);
    EXPECT_EQ(r.status, EXIT_STATUS);
    EXPECT_EQ(r.err, "");
    return r;
}

} // namespace cli
