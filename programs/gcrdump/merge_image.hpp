// The best image of several reads of one disk, by the library's merge
// rules (gcr/merge.hpp): each D64 sector from the reads in which it is
// good (the data most of them give), else from the read with the most
// telling failure; each G64 slot from the read in which most of its
// track's sectors are good, laid out as gcrdump g64 lays out one read.
// What the result's sectors are, and where each came from, is kept for
// the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli.hpp"
#include "disk.hpp"
#include "gcr/sector.hpp"

namespace gcrdump {

// One sector of the result.
struct MergedSectorFacts {
    int track = 0;
    int sector = 0;
    // The read (an index into the reads) whose data the D64 sector is, or
    // whose revolution the G64 slot of its track is.
    std::size_t from = 0;
    // The sector's code in the result: for a D64, sector_ok when some read
    // is good, else read `from`'s; for a G64, read `from`'s.
    gcr::SectorErrorCode code = gcr::SectorErrorCode::sector_ok;
    // Every read's code, in the order of the reads.
    std::vector<gcr::SectorErrorCode> codes;
    // The reads in which the sector is good do not all give the same data.
    bool unstable = false;

    // Worth telling: not good in the result, taken from a read other than
    // the first, or unstable. For a D64, not good means good in no read.
    bool notable() const { return code != gcr::SectorErrorCode::sector_ok || from != 0 || unstable; }
};

struct MergedImage {
    std::vector<std::uint8_t> bytes;
    // The sectors of tracks 1 to `tracks` are the result's: those a D64
    // keeps, those a G64's report counts (the G64 keeps every slot).
    int tracks = 0;
    std::vector<MergedSectorFacts> sectors; // in D64 order
    std::vector<int> read_good;             // each read's good sectors on those tracks
    int good = 0;
    int unstable = 0;
    // What the image holds: "35 tracks, 683 sectors, 682 good, 1 unstable",
    // or the G64's summary and "; tracks 1 to 35: 683 sectors, ...".
    std::string summary;

    bool clean() const { return good == static_cast<int>(sectors.size()) && unstable == 0; }
};

// Merges the reads into the image `kind` of the tracks `tracks` asks for;
// `auto` keeps 40 when any read uses tracks 36 to 40.
// REQUIRES: !reads.empty(); every read decoded with its sectors, and with
// its revolutions too for a G64.
MergedImage merge_reads(std::span<const DecodedDisk* const> reads, ImageKind kind, TrackChoice tracks);

} // namespace gcrdump
