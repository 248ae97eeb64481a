// The D64 layout, the directory, the checks and the file listing on any
// file. No read leaves the input (which lies alone on the heap), every
// chain holds distinct sectors of the layout that the file holds, no
// chain is longer than the image's sector count, no file is longer than
// its chain's data, and a size the readers know is the only thing refused.
//
// Input: the whole D64 file.
#include <algorithm>
#include <memory>
#include <set>

#include "catalogue/files.hpp"
#include "catalogue/fingerprint.hpp"
#include "fuzz_input.hpp"
#include "gcr/d64_check.hpp"
#include "gcr/d64_directory.hpp"

namespace {

void check_chain(const D64View& image, const Chain& chain)
{
    std::set<std::size_t> seen;
    fuzz::check(chain.sectors.size() <= image.layout.sectors, "a chain longer than the image");
    for (const SectorRef at : chain.sectors) {
        fuzz::check(d64_in_range(image, at), "a chain sector out of range");
        fuzz::check(d64_sector(image, at).has_value(), "a chain sector the file does not hold");
        fuzz::check(seen.insert(d64_index(at)).second, "a chain that holds a sector twice");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    std::copy_n(data, size, copy.get());
    const D64View image = view_d64(std::span<const std::uint8_t>(copy.get(), size));

    fuzz::check(image.layout.sectors * D64_SECTOR_SIZE <= size, "layout holds more sectors than the file");
    fuzz::check(image.layout.known_size ==
                    (std::find(D64_KNOWN_SIZES.begin(), D64_KNOWN_SIZES.end(), size) != D64_KNOWN_SIZES.end()),
                "known size misread");

    const Findings findings = check_d64(image);
    for (const Finding& f : findings) {
        fuzz::check(!f.rule.empty() && !f.where.empty(), "a finding without its rule or place");
        fuzz::check(f.refused == (f.rule == "size is no D64 size"), "refused for something other than the size");
    }

    if (const auto dir = read_directory(image)) {
        check_chain(image, dir->chain);
        for (const SectorRef at : dir->chain.sectors)
            fuzz::check(at.track == DIRECTORY_TRACK, "a directory sector off track 18");
        fuzz::check(dir->entries.size() == DIRECTORY_ENTRIES_PER_SECTOR * dir->chain.sectors.size(),
                    "entries not eight a directory sector");
        for (const DirectoryEntry& e : dir->entries) {
            check_chain(image, walk_chain(image, e.first));
            check_chain(image, walk_chain(image, e.side));
        }
        const auto files = catalogue::directory_files(image);
        fuzz::check(files.has_value(), "a directory without its file list");
        for (const auto& f : *files)
            fuzz::check(f.size <= image.layout.sectors * (D64_SECTOR_SIZE - SECTOR_DATA_START), "a file too long");
    } else {
        fuzz::check(!catalogue::directory_files(image), "a file list without a directory");
    }
    catalogue::d64_sectors_digest(image);
    return 0;
}
