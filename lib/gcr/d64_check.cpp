// The D64 checks: the size, the error bytes in runs, then the BAM and the
// directory, and every file's chains marked sector by sector with their
// owner, so that a sector two chains reach is found where they meet.
#include "gcr/d64_check.hpp"

#include <algorithm>

#include "gcr/d64_directory.hpp"

namespace gcr {
namespace {

using std::to_string;

// The sector at `index` in D64 order.
SectorRef sector_at(std::size_t index)
{
    // Takes whole tracks off the index until the rest fits on track t. The index must lie below
    // d64_sectors of the layout, or t runs past the last track. Track 1 has 21 sectors, so index
    // 22 gives track 2 sector 1.
    int t = FIRST_TRACK;
    while (index >= static_cast<std::size_t>(sectors_of_track(t))) {
        index -= static_cast<std::size_t>(sectors_of_track(t));
        ++t;
    }
    return {t, static_cast<int>(index)};
}

std::string hex_byte(std::uint8_t b)
{
    constexpr char HEX[] = "0123456789abcdef";
    return std::string("0x") + HEX[b >> 4] + HEX[b & 0x0F];
}

void size_findings(const D64View& image, Findings& out)
{
    // This is the one rule here that marks the image as refused. The other checks still run, on
    // the layout d64_layout falls back to.
    if (!image.layout.known_size)
        out.push_back({"size is no D64 size", "file: " + to_string(image.bytes.size()) + " bytes", true});
}

void error_byte_findings(const D64View& image, Findings& out)
{
    // Without error bytes d64_error_byte returns nothing, and the dereferences below rely on a
    // value.
    if (!image.layout.error_bytes)
        return;
    const std::size_t sectors = d64_sectors(image.layout.tracks);
    for (std::size_t i = 0; i < sectors;) {
        const std::uint8_t code = *d64_error_byte(image, i);
        // The inclusive end of the run of equal codes that starts at i. Codes 1, 0, 0, 0, 1 give i
        // = 1 and last = 3, reported as one range of 3 sectors, and the loop goes on at 4.
        std::size_t last = i;
        while (last + 1 < sectors && *d64_error_byte(image, last + 1) == code)
            ++last;
        // Codes 1 to 11 and 15 pass without a finding, even those that make a sector unreadable.
        if (code == D64_ZERO_FOR_NO_ERROR || !d64_controller_code(code)) {
            std::string where = d64_sector_name(sector_at(i));
            if (last != i)
                where += " to " + d64_sector_name(sector_at(last)) + " (" + to_string(last - i + 1) + " sectors)";
            if (code == D64_ZERO_FOR_NO_ERROR)
                out.push_back({"error byte 0 used for no error", where, false});
            else
                out.push_back({"error byte no drive reports", where + ": " + hex_byte(code), false});
        }
        i = last + 1;
    }
}

void bam_findings(const D64View& image, Findings& out)
{
    // Dereferenced without a test, because directory_findings calls this only after read_directory
    // has found the BAM sector.
    const auto bam = *d64_sector(image, BAM_SECTOR);
    const SectorRef link = {bam[LINK_TRACK], bam[LINK_SECTOR]};
    if (link.track != 0 && !d64_in_range(image, link))
        out.push_back({"BAM link out of range", d64_sector_name(BAM_SECTOR) + ": link to " + d64_sector_name(link), false});
    for (int t = FIRST_TRACK; t <= BAM_TRACKS; ++t) {
        // Track 18 gives 4 + 4 * 17 = 72, so its count is byte 72 and its bitmap bytes 73 to 75.
        const std::size_t at = BAM_ENTRIES_AT + BAM_ENTRY_SIZE * static_cast<std::size_t>(t - 1);
        int free = 0;
        // Only bits of sectors the track has are counted; the spare high bits of the bitmap do not
        // change the sum.
        for (int s = 0; s < sectors_of_track(t); ++s)
            free += (bam[at + 1 + static_cast<std::size_t>(s / 8)] >> (s % 8)) & 1;
        if (bam[at] != free)
            out.push_back({"BAM free count disagrees with its bitmap",
                           "track " + to_string(t) + ": count " + to_string(bam[at]) + ", bitmap " + to_string(free) +
                               " free",
                           false});
    }
}

// A finding for a chain that broke, but for a sector that could not be
// read (its error byte tells that already); `what` names the chain
// ("directory chain", "file chain", "side-sector chain"), `who` whose it is
// ("" for the directory, "entry 3 "HELLO": ").
void chain_end_findings(const Chain& chain, const std::string& what, const std::string& who, Findings& out)
{
    // Leaving out ChainEnd::end also keeps the null chain_break_text returns for it out of the
    // string concatenation.
    if (chain.end != ChainEnd::end && chain.end != ChainEnd::unreadable)
        out.push_back({what + " " + chain_break_text(chain.end), who + chain_break_where(chain), false});
}

// Owners of the sectors: the directory (BAM and directory chain) or an
// entry's slot, to find sectors two chains share.
constexpr std::size_t NO_OWNER = static_cast<std::size_t>(-1);
// Both markers sit at the top of the range, which slots, counted from 0 over the directory's
// entries, do not reach.
constexpr std::size_t DIRECTORY_OWNER = static_cast<std::size_t>(-2);

struct Owners {
    std::vector<std::size_t> owner;
    // Pairs already reported, so a cross-linked tail is one finding.
    std::vector<std::pair<std::size_t, std::size_t>> reported;
};

// The first chain to reach a sector keeps it; later ones are only reported. If entries 1, 2 and 3
// share one sector, the findings pair 1 with 2 and 1 with 3, not 2 with 3. The chain must come
// from walk_chain on the same image, so that each index lies inside the owner vector.
void claim(Owners& owners, const Chain& chain, std::size_t slot, const std::string& who, const Directory& dir,
           Findings& out)
{
    for (const SectorRef at : chain.sectors) {
        std::size_t& owner = owners.owner[d64_index(at)];
        // A REL file claims twice under one slot, so its data and side chains are not reported
        // against each other.
        if (owner == NO_OWNER || owner == slot) {
            owner = slot;
            continue;
        }
        const auto pair = std::make_pair(owner, slot);
        if (std::find(owners.reported.begin(), owners.reported.end(), pair) != owners.reported.end())
            continue;
        owners.reported.push_back(pair);
        if (owner == DIRECTORY_OWNER) {
            out.push_back({"file shares a sector with the directory", d64_sector_name(at) + ": " + who, false});
        } else {
            // The slot serves as an index because read_directory keeps scratched entries and
            // numbers each one by its position.
            const DirectoryEntry& other = dir.entries[owner];
            out.push_back({"files share a sector",
                           d64_sector_name(at) + ": " + d64_entry_name(other.slot, other.name) + " and " + who, false});
        }
    }
}

void directory_findings(const D64View& image, Findings& out)
{
    const auto dir = read_directory(image);
    if (!dir)
        return;
    bam_findings(image, out);
    chain_end_findings(dir->chain, "directory chain", "", out);

    Owners owners;
    owners.owner.assign(d64_sectors(image.layout.tracks), NO_OWNER);
    // The directory takes its sectors before the files claim theirs, so a sector shared with it is
    // reported as the directory's.
    owners.owner[d64_index(BAM_SECTOR)] = DIRECTORY_OWNER;
    for (const SectorRef at : dir->chain.sectors)
        owners.owner[d64_index(at)] = DIRECTORY_OWNER;

    for (const DirectoryEntry& e : dir->entries) {
        if (e.scratched())
            continue;
        const std::string who = d64_entry_name(e.slot, e.name);
        const Chain data = walk_chain(image, e.first);
        chain_end_findings(data, "file chain", who + ": ", out);
        claim(owners, data, e.slot, who, *dir, out);
        // Left as it is for other file types: no sectors and an end of ChainEnd::end, so it adds 0
        // blocks below and does not block the count check.
        Chain side;
        if (e.type() == static_cast<int>(FileType::rel)) {
            side = walk_chain(image, e.side);
            chain_end_findings(side, "side-sector chain", who + ": ", out);
            claim(owners, side, e.slot, who, *dir, out);
        }
        if (!e.closed())
            continue;
        // An entry whose first track is 0 also ends with ChainEnd::end, but has no last sector to
        // name, hence the test for an empty chain.
        if (data.end == ChainEnd::end && !data.sectors.empty() && data.last_index < MIN_LAST_INDEX)
            out.push_back({"file's last sector index below 2",
                           who + ": " + d64_sector_name(data.sectors.back()) + ", index " + to_string(data.last_index),
                           false});
        // A broken chain's length is only what was read before the break, so it is not held
        // against the count. Ten data sectors and one side sector must give 11 blocks.
        if (data.end == ChainEnd::end && side.end == ChainEnd::end) {
            const std::size_t blocks = data.sectors.size() + side.sectors.size();
            if (blocks != static_cast<std::size_t>(e.blocks))
                out.push_back({"block count disagrees with the chain",
                               who + ": " + to_string(e.blocks) + " blocks, chain " + to_string(blocks), false});
        }
    }
}

} // namespace

std::string d64_entry_name(std::size_t slot, std::span<const std::uint8_t> name)
{
    return "entry " + to_string(slot + 1) + " \"" + petscii_name_text(name) + "\"";
}

Findings check_d64(const D64View& image)
{
    Findings out;
    size_findings(image, out);
    error_byte_findings(image, out);
    directory_findings(image, out);
    return out;
}

} // namespace gcr
