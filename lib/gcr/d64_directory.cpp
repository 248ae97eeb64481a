// Walking chains with a visited set over the image's sectors, and reading
// the directory's entries from the sectors of its chain.
#include "gcr/d64_directory.hpp"

#include <algorithm>

namespace gcr {
namespace {

// Reads a low byte first word: bytes 0x05, 0x01 give 5 + 256 = 261. The caller must leave two
// bytes from `at` on.
int entry_word(std::span<const std::uint8_t> e, std::size_t at)
{
    return e[at] | e[at + 1] << 8;
}

} // namespace

// The order of the tests matters: d64_index and d64_readable need a sector in range, and a sector
// joins the chain only after passing them all. Marking it visited then bounds the walk.
Chain walk_chain(const D64View& image, SectorRef first, int only_track)
{
    Chain chain;
    // The default end is ChainEnd::end, so a missing chain does not count as a broken one.
    if (first.track == 0)
        return chain;
    std::vector<bool> visited(d64_sectors(image.layout.tracks), false);
    SectorRef at = first;
    for (;;) {
        // Set before the tests, so that whichever of them stops the walk, the link names the
        // sector that did.
        chain.link = at;
        if (!d64_in_range(image, at)) {
            chain.end = ChainEnd::link_out_of_range;
            return chain;
        }
        // Range comes first: on a 35-track image a directory link to track 36 is out of range, not
        // off the track.
        if (only_track != 0 && at.track != only_track) {
            chain.end = ChainEnd::leaves_track;
            return chain;
        }
        const std::size_t index = d64_index(at);
        // A chain 17/0, 17/10, 17/0 stops here with two sectors kept and the link naming 17/0.
        if (visited[index]) {
            chain.end = ChainEnd::loop;
            return chain;
        }
        const auto sector = d64_sector(image, at);
        if (!sector) {
            chain.end = ChainEnd::past_image_end;
            return chain;
        }
        // The sector is neither kept nor followed, since its first two bytes cannot be taken for a
        // link.
        if (!d64_readable(image, at)) {
            chain.end = ChainEnd::unreadable;
            return chain;
        }
        visited[index] = true;
        chain.sectors.push_back(at);
        const SectorRef next = {(*sector)[LINK_TRACK], (*sector)[LINK_SECTOR]};
        // Byte 1 is now an index, not a sector: link bytes 0 and 45 mean data in bytes 2 to 45, 44
        // bytes in all.
        if (next.track == 0) {
            chain.end = ChainEnd::end;
            chain.last_index = next.sector;
            chain.link = {};
            return chain;
        }
        at = next;
    }
}

const char* chain_break_text(ChainEnd end)
{
    switch (end) {
    case ChainEnd::end: break;
    case ChainEnd::link_out_of_range: return "link out of range";
    case ChainEnd::loop: return "loops";
    // The text names the track outright, so it fits only walks held to the directory track.
    case ChainEnd::leaves_track: return "leaves track 18";
    case ChainEnd::past_image_end: return "runs past the end of the image";
    case ChainEnd::unreadable: return "stops at an unreadable sector";
    }
    return nullptr;
}

std::string chain_break_where(const Chain& chain)
{
    // Meant for broken chains only; walk_chain clears the link when a chain ends properly.
    const std::string to = d64_sector_name(chain.link) + (chain.end == ChainEnd::loop ? " again" : "");
    if (chain.sectors.empty())
        return "starts at " + to;
    return d64_sector_name(chain.sectors.back()) + " links to " + to;
}

std::optional<Directory> read_directory(const D64View& image)
{
    if (!d64_sector(image, BAM_SECTOR) || !d64_readable(image, BAM_SECTOR))
        return std::nullopt;
    Directory dir;
    dir.chain = walk_chain(image, FIRST_DIRECTORY_SECTOR, DIRECTORY_TRACK);
    for (const SectorRef at : dir.chain.sectors) {
        // walk_chain keeps only sectors that d64_sector returned, so this has a value.
        const auto sector = *d64_sector(image, at);
        for (std::size_t k = 0; k < DIRECTORY_ENTRIES_PER_SECTOR; ++k) {
            // Entry 3 is bytes 96 to 127, its type at byte 98. The field offsets start at 2
            // because the first entry's bytes 0 and 1 are the sector's link.
            const auto e = sector.subspan(k * DIRECTORY_ENTRY_SIZE, DIRECTORY_ENTRY_SIZE);
            DirectoryEntry entry;
            // Taken before the push, so it equals the entry's index in dir.entries; claim in the
            // checks relies on that.
            entry.slot = dir.entries.size();
            entry.held_in = at;
            entry.type_byte = e[ENTRY_TYPE];
            entry.first = {e[ENTRY_FIRST_TRACK], e[ENTRY_FIRST_SECTOR]};
            entry.side = {e[ENTRY_SIDE_TRACK], e[ENTRY_SIDE_SECTOR]};
            entry.record_length = e[ENTRY_RECORD_LENGTH];
            std::copy_n(e.begin() + ENTRY_NAME, FILE_NAME_LENGTH, entry.name.begin());
            entry.blocks = entry_word(e, ENTRY_BLOCKS);
            dir.entries.push_back(entry);
        }
    }
    return dir;
}

const char* file_type_name(int type)
{
    // The cast keeps eight bits: 5 to 7 match no case and fall through to the question marks, but
    // 256 would wrap to DEL.
    switch (static_cast<FileType>(type)) {
    case FileType::del: return "DEL";
    case FileType::seq: return "SEQ";
    case FileType::prg: return "PRG";
    case FileType::usr: return "USR";
    case FileType::rel: return "REL";
    }
    return "???";
}

std::string petscii_name_text(std::span<const std::uint8_t> name)
{
    constexpr std::uint8_t FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7E;
    constexpr char HEX[] = "0123456789abcdef";
    std::size_t n = name.size();
    // Only the padding at the end goes; a 0xA0 inside the name is shown as \xa0.
    while (n > 0 && name[n - 1] == FILE_NAME_PADDING)
        --n;
    std::string text;
    for (const std::uint8_t b : name.first(n)) {
        if (b >= FIRST_PRINTABLE && b <= LAST_PRINTABLE) {
            text += static_cast<char>(b);
        } else {
            text += "\\x";
            text += HEX[b >> 4];
            text += HEX[b & 0x0F];
        }
    }
    return text;
}

} // namespace gcr
