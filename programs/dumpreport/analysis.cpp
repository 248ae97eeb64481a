// The analysis of a dump: the disk ID, one prepared revolution per full
// track with its census, codes and past-revolution comparison, and a look
// at every block the walk passed over.
#include "dumpreport/analysis.hpp"

#include <algorithm>

#include "dump/disk_id.hpp"

namespace dumpreport {
namespace {

// Shifted letters, which a directory shows as capitals.
constexpr std::uint8_t SHIFTED_A = 0xC1, SHIFTED_Z = 0xDA;
constexpr char FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7E;
constexpr char UNPRINTABLE = '?';

constexpr int TRACK_VALUES = 256;

void take_name(std::span<const std::uint8_t, gcr::SECTOR_DATA_SIZE> data, DiskReport& report)
{
    std::size_t n = 0;
    for (; n < gcr::DISK_NAME_LENGTH; ++n) {
        const std::uint8_t c = data[gcr::DISK_NAME_OFFSET + n];
        if (c == gcr::DISK_NAME_PADDING)
            break;
        char shown = UNPRINTABLE;
        if (c >= SHIFTED_A && c <= SHIFTED_Z)
            shown = static_cast<char>('A' + (c - SHIFTED_A));
        else if (c >= static_cast<std::uint8_t>(FIRST_PRINTABLE) && c <= static_cast<std::uint8_t>(LAST_PRINTABLE))
            shown = static_cast<char>(c);
        report.name[n] = shown;
    }
    report.name[n] = '\0';
    report.has_name = true;
}

void analyse_track(int t, rawdump::DumpView dump, std::size_t block, gcr::BlockView bytes, AnalysisWork& work,
                   DiskReport& report)
{
    TrackReport& tr = report.track[static_cast<std::size_t>(t)];
    tr.present = true;
    tr.block = static_cast<int>(block);
    const rawdump::TrackPair pair = rawdump::track_pair(dump, block);
    tr.half_track = pair.half_track;
    tr.zone = pair.zone();

    // The revolution both converters find: its length is what the G64
    // converter prints, and the sectors are decoded from it as the D64
    // converter does.
    gcr::prepare_track(bytes, work.track);
    tr.revolution = static_cast<int>(work.track.length);
    gcr::census_revolution(work.track, work.census);
    tr.syncs = work.census.syncs;
    tr.longest_stretch = work.census.longest_stretch;
    tr.formatted = tr.revolution != 0 && work.census.headers > 0;
    tr.past = compare_past_cycle(bytes, work.track);

    for (int i = 0; i < work.census.headers; ++i) {
        const gcr::HeaderSeen& h = work.census.header[static_cast<std::size_t>(i)];
        if (h.track != t || h.sector >= tr.sectors) {
            if (tr.foreign < MAX_LISTED_FOREIGN)
                tr.foreign_listed[static_cast<std::size_t>(tr.foreign)] = {h.track, h.sector};
            ++tr.foreign;
        }
        if (h.sound && h.id != report.id) {
            ++report.headers_other_id;
            report.other_id_on[static_cast<std::size_t>(t)] = true;
        }
    }

    if (t > gcr::HIGHEST_DECODED_TRACK)
        return;
    tr.decoded = true;
    gcr::decode_track_sectors(work.track, t, report.id, work.sectors);
    for (int s = 0; s < tr.sectors; ++s) {
        const SectorErrorCode code = work.sectors.decode[static_cast<std::size_t>(s)].code;
        tr.code[static_cast<std::size_t>(s)] = code;
        if (code != SectorErrorCode::header_not_found && code != SectorErrorCode::no_sync)
            ++tr.found;
        if (code == SectorErrorCode::sector_ok) {
            ++tr.good;
            if (t == gcr::DIRECTORY_TRACK && s == 0)
                take_name(work.sectors.data[0], report);
        }
    }
}

void analyse_other_block(std::size_t k, rawdump::DumpView dump, gcr::BlockView bytes, AnalysisWork& work,
                         BlockReport& br)
{
    const rawdump::TrackPair pair = rawdump::track_pair(dump, k);
    br.block = static_cast<int>(k);
    br.half_track = pair.half_track;
    br.zone = pair.zone();
    gcr::prepare_track(bytes, work.track);
    br.revolution = static_cast<int>(work.track.length);
    br.syncs_in_revolution = br.revolution != 0;
    if (br.syncs_in_revolution)
        gcr::census_revolution(work.track, work.census);
    else
        gcr::census_stream(bytes, work.census);
    br.syncs = work.census.syncs;

    std::array<int, TRACK_VALUES> named{};
    int best = 0;
    for (int i = 0; i < work.census.headers; ++i) {
        const std::uint8_t track = work.census.header[static_cast<std::size_t>(i)].track;
        if (++named[track] > best) {
            best = named[track];
            br.headers_of = track;
        }
    }
}

} // namespace

PastCycle compare_past_cycle(gcr::BlockView block, const gcr::PreparedTrack& revolution)
{
    PastCycle past;
    const std::size_t n = revolution.length;
    if (n == 0)
        return past;
    for (std::size_t p = revolution.start + n; p < block.size(); ++p) {
        ++past.compared;
        if (block[p] != block[p - n])
            ++past.differ;
    }
    return past;
}

void analyse_dump(rawdump::DumpView dump, AnalysisWork& work, DiskReport& report)
{
    report = DiskReport{};

    std::array<std::optional<gcr::BlockView>, LAST_TRACK> walked;
    std::size_t n = 0;
    rawdump::TrackWalk id_walk;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const rawdump::TrackRead read = rawdump::read_track_block(dump, id_walk, t);
        if (!read.bytes)
            break;
        walked[n++] = read.bytes;
    }
    const rawdump::FoundDiskId found =
        rawdump::find_disk_id(rawdump::dump_block(dump, rawdump::track18_block_index(dump)),
                              std::span(walked).first(n), work.track, work.census);
    report.id = found.id;
    report.id_source = found.source;

    std::array<bool, MAX_BLOCKS> taken{};
    rawdump::TrackWalk walk;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        TrackReport& tr = report.track[static_cast<std::size_t>(t)];
        tr.standard_zone = gcr::standard_zone(t);
        tr.sectors = gcr::sectors_of_track(t);
        const rawdump::TrackRead read = rawdump::read_track_block(dump, walk, t);
        if (!read.bytes)
            continue;
        taken[read.block] = true;
        analyse_track(t, dump, read.block, *read.bytes, work, report);
    }

    // Every other whole block: the half tracks the walk passed over and
    // whatever the dump holds beyond the last full track.
    for (std::size_t k = 0; k < rawdump::TABLE_BLOCKS; ++k) {
        if (taken[k])
            continue;
        const auto bytes = rawdump::dump_block(dump, k);
        if (!bytes)
            break;
        analyse_other_block(k, dump, *bytes, work, report.other[static_cast<std::size_t>(report.blocks++)]);
    }

    bool beyond_formatted = false;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const TrackReport& tr = report.track[static_cast<std::size_t>(t)];
        if (t <= D64_LAST_TRACK) {
            report.good_sectors += tr.good;
            report.total_sectors += tr.sectors;
        } else if (tr.formatted) {
            beyond_formatted = true;
        }
    }
    report.keeps_as_d64 = report.good_sectors == report.total_sectors && !beyond_formatted;
}

bool all_d64_sectors_good(const DiskReport& report)
{
    return report.good_sectors == report.total_sectors;
}

} // namespace dumpreport
