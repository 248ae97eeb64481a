// Several reads of one disk merged into the best image: which read each
// sector and each G64 slot is taken from, and whether the reads are of one
// disk at all.
//
// A failing disk is read several times in the hope that each read gets
// what the others missed. The rules here work on what each read gave,
// however it was read (a dump's blocks, a G64 image's revolutions): per
// sector its code and 256 data bytes (SectorRead), per slot whether it
// has a revolution and how many of the track's sectors are good in it.
// They pick; the caller lays out the image. Nothing here prints, reads a
// file or keeps state.
//
// The data checksum of a sector is one byte, so a bad read passes it by
// chance now and then, and weak bits (which some protections write on
// purpose) read differently each time: good reads that disagree on a
// sector's data are told as unstable, and the data most of them give wins.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "gcr/geometry.hpp"
#include "gcr/sector.hpp"

namespace gcr {

// One sector of the merged image.
struct MergedSector {
    // The read (an index into the reads given) whose data the sector takes.
    std::size_t from = 0;
    // sector_ok when some read is good; else the code of the read `from`.
    SectorErrorCode code = SectorErrorCode::sector_ok;
    // The good reads do not all give the same 256 data bytes.
    bool unstable = false;
    // Every read's code, in the order of the reads.
    std::vector<SectorErrorCode> codes;
};

// Merges one sector from every read's code and data.
//
// When some reads are good (sector_ok), the sector is theirs: the data that
// most of the good reads give (of data that equally many give, the one an
// earlier read gives); `from` is the first read that gives it, and the
// sector is unstable when the good reads do not all give the same data. When no
// read is good, the sector is the read with the best code in the order
// data_checksum_error (the data was read, only its checksum is wrong),
// id_mismatch, header_checksum_error, data_not_found, header_not_found,
// no_sync, then any other code, the first read among equals, with its code.
// REQUIRES: !reads.empty().
// Compares data only among good reads; at worst quadratic in their number.
MergedSector merge_sector(std::span<const SectorRead> reads);

// What one read has in one G64 slot.
struct SlotCandidate {
    // A revolution was found there (a filler or an empty slot is none).
    bool has_revolution = false;
    // How many sectors of the slot's track are good in this read; read only
    // for the slots of full tracks 1 to 40.
    int good_sectors = 0;
};

// The read a merged G64 image takes slot `slot` from (slot k stands for
// half track k + 2: slot 0 track 1, slot 1 track 1.5): among the reads
// with a revolution there, for full tracks 1 to 40 the one with the most
// good sectors, for every other slot (half tracks, tracks 41 and 42)
// simply the first; the first read among equals. Nothing when no read has
// a revolution there.
std::optional<std::size_t> choose_slot_read(std::size_t slot, std::span<const SlotCandidate> reads);

// The disk name as the directory track's sector 0 holds it: 16 bytes,
// padding (DISK_NAME_PADDING) included.
using DiskName = std::array<std::uint8_t, DISK_NAME_LENGTH>;

// The name in the 256 data bytes of the directory track's sector 0.
DiskName disk_name(std::span<const std::uint8_t, SECTOR_DATA_SIZE> directory_sector);

// What tells one read's disk: its disk ID (nothing when the read has none
// at all) and its disk name (nothing when the directory track's sector 0
// does not decode in that read).
struct ReadIdentity {
    std::optional<DiskId> id;
    std::optional<DiskName> name;
};

// True when the reads are of one disk: every read has an ID, the IDs are
// all the same, and so are the names of the reads that have one. A read
// whose name did not decode agrees with any name, since a directory
// sector lost in one read is what merging the reads is for. True for no
// reads.
bool one_disk(std::span<const ReadIdentity> reads);

} // namespace gcr
