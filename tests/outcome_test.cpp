// What a converter's run came to, as in-process callers see it: refused
// before the image exists, failed after it was created, or converted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "maked64.hpp"
#include "makeg64.hpp"

namespace {

using fixture::Bytes;
using support::Outcome;
namespace fs = std::filesystem;

using Converter = Outcome (*)(const std::vector<std::string>&, std::FILE*, std::FILE*);

struct OutcomeCase {
    const char* what;
    Bytes dump;                    // written as disk.raw unless empty
    std::vector<std::string> args; // names inside the test's folder
    Outcome makeg64;
    Outcome maked64;
    const char* link = nullptr;    // a link of that name to disk.raw ...
    const char* target = nullptr;  // ... or a symbolic one to this file
};

TEST(Outcome, RefusedFailedOrConverted)
{
    const DiskId id = {0x41, 0x42};
    const Bytes disk = fixture::disk_dump(id);
    Bytes no_track18 = fixture::build_dump(fixture::disk_blocks(id, 17));
    Bytes short_header = disk;
    short_header.resize(255);
    const OutcomeCase cases[] = {
        {"no arguments", disk, {}, Outcome::refused, Outcome::refused},
        {"three arguments", disk, {"disk.raw", "a", "b"}, Outcome::refused, Outcome::refused},
        {"no such dump", {}, {"disk.raw", "image"}, Outcome::refused, Outcome::refused},
        {"short header", short_header, {"disk.raw", "image"}, Outcome::refused, Outcome::refused},
        {"the image is the dump", disk, {"disk.raw", "dump.G64"}, Outcome::refused, Outcome::refused, "dump.G64"},
        {"no folder for the image", disk, {"disk.raw", "no/such/image"}, Outcome::refused, Outcome::refused},
        // makeg64 gives fillers for the missing tracks; maked64 stops.
        {"dump ending before track 18", no_track18, {"disk.raw", "image"}, Outcome::converted, Outcome::failed},
        {"a full device", disk, {"disk.raw", "full.G64"}, Outcome::failed, Outcome::failed, "full.G64", "/dev/full"},
        {"a whole disk", disk, {"disk.raw", "image"}, Outcome::converted, Outcome::converted},
    };
    std::FILE* console = std::fopen("/dev/null", "w");
    ASSERT_NE(console, nullptr);
    for (const auto& c : cases) {
        for (const auto& [run, want, name] : {std::tuple{Converter{makeg64::run}, c.makeg64, "makeg64"},
                                              std::tuple{Converter{maked64::run}, c.maked64, "maked64"}}) {
            fixture::TempDir dir;
            if (!c.dump.empty())
                fixture::write_file(dir.path / "disk.raw", c.dump);
            if (c.link != nullptr && c.target != nullptr)
                fs::create_symlink(c.target, dir.path / c.link);
            else if (c.link != nullptr)
                fs::create_hard_link(dir.path / "disk.raw", dir.path / c.link);
            std::vector<std::string> args;
            for (const std::string& a : c.args)
                args.push_back((dir.path / a).string());
            EXPECT_EQ(run(args, console, console), want) << c.what << ", " << name;
        }
    }
    std::fclose(console);
}

} // namespace
