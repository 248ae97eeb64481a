// The DOS's directory and block chains on a D64 image: the BAM, the
// directory's entries and the chain of sectors each file is held in.
//
// Track 18 sector 0 holds the BAM: the link to the directory, and for
// tracks 1 to 35 a free count and a bitmap of free sectors. The directory
// runs from track 18 sector 1 as a chain of sectors on track 18, each with
// eight 32-byte entries. Every file, and every directory sector, is a
// chain: bytes 0 and 1 of a sector name the next one (track, sector); a
// track of 0 ends the chain, and then byte 1 is the index of the last byte
// used, so the sector holds data bytes 2 to that index. A REL file keeps a
// second chain of side sectors, which index its records; its data chain
// runs without them.
//
// Every walk is bounded: a chain stops at a link out of range, at a sector
// it has visited before (a loop), at a sector the image does not hold, and
// at one whose error byte says the drive could not read it, so no chain
// is longer than the image's sector count. Nothing here prints or keeps
// state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gcr/d64_image.hpp"

namespace gcr {

inline constexpr SectorRef BAM_SECTOR = {DIRECTORY_TRACK, 0};
inline constexpr SectorRef FIRST_DIRECTORY_SECTOR = {DIRECTORY_TRACK, 1};
// A sector's link: bytes 0 and 1; in a chain's last sector byte 1 is the
// index of the last byte used, data starting at byte 2.
inline constexpr std::size_t LINK_TRACK = 0, LINK_SECTOR = 1, SECTOR_DATA_START = 2;
// A last sector holds at least one byte: its index is 2 or more.
inline constexpr int MIN_LAST_INDEX = 2;
// The BAM's entry of track t (1 to 35) is four bytes at 4 (t - 1) + 4: the
// free count, then a bitmap of three bytes, bit s of byte s / 8 set when
// sector s is free.
inline constexpr std::size_t BAM_ENTRIES_AT = 4, BAM_ENTRY_SIZE = 4;
inline constexpr int BAM_TRACKS = STANDARD_TRACKS;
// Directory entries: eight of 32 bytes a sector.
inline constexpr std::size_t DIRECTORY_ENTRY_SIZE = 32, DIRECTORY_ENTRIES_PER_SECTOR = 8;
inline constexpr std::size_t ENTRY_TYPE = 2, ENTRY_FIRST_TRACK = 3, ENTRY_FIRST_SECTOR = 4, ENTRY_NAME = 5,
                             ENTRY_SIDE_TRACK = 21, ENTRY_SIDE_SECTOR = 22, ENTRY_RECORD_LENGTH = 23,
                             ENTRY_BLOCKS = 30;
inline constexpr std::size_t FILE_NAME_LENGTH = 16;
inline constexpr std::uint8_t FILE_NAME_PADDING = 0xA0;
// The type byte: the file type in its low three bits, "closed" in bit 7;
// 0 marks a scratched (or never used) entry.
inline constexpr std::uint8_t FILE_TYPE_MASK = 0x07, FILE_CLOSED = 0x80, FILE_SCRATCHED = 0x00;
enum class FileType : std::uint8_t { del = 0, seq = 1, prg = 2, usr = 3, rel = 4 };

// How a chain ended.
enum class ChainEnd {
    end,               // a link with track 0: the last sector, its index in `last_index`
    link_out_of_range, // a link to a track or sector the layout does not have
    loop,              // a link to a sector the chain visited before
    leaves_track,      // a directory chain's link off the directory track
    past_image_end,    // a link to a sector past the end of a cut-short file
    unreadable,        // a link to a sector whose error byte says it could not be read
};

struct Chain {
    // The sectors read, in chain order.
    std::vector<SectorRef> sectors;
    ChainEnd end = ChainEnd::end;
    // Byte 1 of the last sector when the chain ended (end).
    int last_index = 0;
    // The link that broke the chain (any end but `end`); for a first sector
    // that is itself out of range, unreadable or missing, the chain is empty
    // and `link` names that sector.
    SectorRef link;
};

// What broke a chain, as reports say it ("link out of range", "loops",
// "leaves track 18", "runs past the end of the image", "stops at an
// unreadable sector"); null for a chain that ended with a link of track 0.
const char* chain_break_text(ChainEnd end);
// Where it broke: "track 1 sector 2 links to track 36 sector 0" ("... again"
// for a loop), or "starts at track 36 sector 0" when the first sector broke it.
std::string chain_break_where(const Chain& chain);

// Walks the chain from `first` over the image. A `first` track of 0 gives
// an empty chain that ends at once. With `only_track` (not 0) a link to
// any other track ends the chain with leaves_track. Never reads outside the
// image; at most the image's sector count of sectors.
Chain walk_chain(const D64View& image, SectorRef first, int only_track = 0);

struct DirectoryEntry {
    std::size_t slot = 0;  // position among all entries of the chain, from 0
    SectorRef held_in;     // the directory sector holding it
    std::uint8_t type_byte = 0;
    SectorRef first;       // the file's first sector
    SectorRef side;        // a REL file's first side sector
    std::uint8_t record_length = 0;
    std::array<std::uint8_t, FILE_NAME_LENGTH> name{};
    int blocks = 0;        // the block count the directory gives

    bool scratched() const { return type_byte == FILE_SCRATCHED; }
    bool closed() const { return (type_byte & FILE_CLOSED) != 0; }
    int type() const { return type_byte & FILE_TYPE_MASK; }
};

struct Directory {
    // The directory's chain from track 18 sector 1, on track 18 only.
    Chain chain;
    // Every entry of the sectors read, scratched ones included, in order.
    std::vector<DirectoryEntry> entries;
};

// The directory, or nothing when the image does not hold track 18 sector 0
// readable (no BAM, no directory header: the DOS finds no directory).
std::optional<Directory> read_directory(const D64View& image);

// "DEL", "SEQ", "PRG", "USR", "REL", or "???" for the types 5 to 7.
const char* file_type_name(int type);

// A name as reports show it: the trailing 0xA0 padding removed, printable
// ASCII bytes (0x20 to 0x7E) as they are, every other byte as \xHH.
std::string petscii_name_text(std::span<const std::uint8_t> name);

} // namespace gcr
