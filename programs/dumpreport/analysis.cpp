// The analysis of a dump: the disk ID, one prepared revolution per full
// track with its census, codes and past-revolution comparison, a look at
// every block the walk passed over, and the weighing of what a D64 image
// of the disk would lose.
#include "dumpreport/analysis.hpp"

#include <algorithm>

namespace dumpreport {
namespace {

// Shifted letters, which a directory shows as capitals.
constexpr std::uint8_t SHIFTED_A = 0xC1, SHIFTED_Z = 0xDA;
constexpr char FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7E;
constexpr char UNPRINTABLE = '?';

// One counter for each value a header's track byte can take, so even a nonsense track number
// indexes within the table.
constexpr int TRACK_VALUES = 256;
// 100 per cent counted in tenths.
constexpr int PER_CENT_TENTHS = 1000;

// The table is indexed by the track number itself, so entry 0 belongs to no track.
const TrackReport& track_of(const DiskReport& report, int t)
{
    return report.track[static_cast<std::size_t>(t)];
}

// Where the D64 converter stops: track 18's block first, as it reads that
// before its walk, then the first track of its walk without a whole block.
void foresee_maked64(DiskReport& report)
{
    // This outcome wins over any gap in the walk, and no stop track is recorded with it.
    if (report.track18.status != rawdump::Track18IdStatus::found) {
        report.maked64_stop = Maked64Stop::at_track18;
        return;
    }
    for (int t = gcr::FIRST_TRACK; t <= D64_LAST_TRACK; ++t)
        if (!track_of(report, t).present) {
            report.maked64_stop = Maked64Stop::in_walk;
            report.maked64_stop_track = t;
            return;
        }
}

// Widens one range over tracks 1 to 35, each measured against its own capacity so that tracks of
// different zones compare. Tracks without a revolution are left out; if none has one, the ratio
// stays unset.
void measure_ratios(DiskReport& report)
{
    for (int t = gcr::FIRST_TRACK; t <= D64_LAST_TRACK; ++t) {
        const TrackReport& tr = track_of(report, t);
        if (tr.revolution == 0)
            continue;
        const int tenths = capacity_tenths(tr.revolution, gcr::track_capacity(t));
        if (!report.ratio)
            report.ratio = RatioRange{tenths, tenths};
        report.ratio->min_tenths = std::min(report.ratio->min_tenths, tenths);
        report.ratio->max_tenths = std::max(report.ratio->max_tenths, tenths);
    }
}

// True when `fact` holds for some track of 1 to 35.
template <typename Fact>
bool on_some_d64_track(const DiskReport& report, Fact fact)
{
    for (int t = gcr::FIRST_TRACK; t <= D64_LAST_TRACK; ++t)
        if (fact(track_of(report, t)))
            return true;
    return false;
}

// Reads the sector totals, the ratio range and the foreseen stop, so all three must be in the
// report before this runs. The disk keeps as a D64 only when no loss applies.
void weigh_losses(DiskReport& report)
{
    const auto set = [&](Loss loss, bool applies) { report.loss[static_cast<std::size_t>(loss)] = applies; };
    bool beyond_formatted = false;
    for (int t = D64_LAST_TRACK + 1; t <= LAST_TRACK; ++t)
        beyond_formatted = beyond_formatted || track_of(report, t).formatted;
    set(Loss::bad_sectors, report.good_sectors != report.total_sectors);
    set(Loss::maked64_stops, report.maked64_stop != Maked64Stop::none);
    set(Loss::formatted_beyond, beyond_formatted);
    set(Loss::ratio_spread,
        report.ratio && report.ratio->max_tenths - report.ratio->min_tenths > MAX_RATIO_SPREAD_TENTHS);
    set(Loss::syncs_unlike, on_some_d64_track(report, syncs_unlike_sectors));
    set(Loss::foreign_headers, on_some_d64_track(report, holds_foreign_headers));
    set(Loss::differs_past, on_some_d64_track(report, differs_past_revolution));
    report.keeps_as_d64 = std::none_of(report.loss.begin(), report.loss.end(), [](bool l) { return l; });
}

// The text has at most DISK_NAME_LENGTH characters, so report.name needs room for one more, the
// terminating zero.
void take_name(std::span<const std::uint8_t, gcr::SECTOR_DATA_SIZE> data, DiskReport& report)
{
    const std::string name = disk_name_text(data.subspan<gcr::DISK_NAME_OFFSET, gcr::DISK_NAME_LENGTH>());
    std::copy(name.begin(), name.end(), report.name.begin());
    report.name[name.size()] = '\0';
    report.has_name = true;
}

// The order matters: prepare_track fills work.track, which both later steps read, and
// tr.revolution must be set before analyse_revolution, which takes zero to mean an unformatted
// track.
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
    analyse_revolution(t, work, report);
    tr.past = compare_past_cycle(bytes, work.track);
}

// Reuses the same work buffers as the track analysis, so whatever they held of an earlier block is
// lost. Sectors are not decoded here; only the census is taken.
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
    // Without a revolution there is nothing to bound the census, so the whole block is searched
    // instead, and syncs_in_revolution tells which of the two the count refers to.
    if (br.syncs_in_revolution)
        gcr::census_revolution(work.track, work.census);
    else
        gcr::census_stream(bytes, work.census);
    br.syncs = work.census.syncs;
    br.headers_of = track_most_headers_name(work.census);
}

} // namespace

// Expects work.track to be prepared and the report to hold the disk ID, the track's sector count
// and its revolution length. Counts are added to what the report already has, so a track must be
// analysed only once per report.
void analyse_revolution(int t, AnalysisWork& work, DiskReport& report)
{
    TrackReport& tr = report.track[static_cast<std::size_t>(t)];
    gcr::census_revolution(work.track, work.census);
    tr.syncs = work.census.syncs;
    tr.longest_stretch = work.census.longest_stretch;
    tr.formatted = tr.revolution != 0 && work.census.headers > 0;

    for (int i = 0; i < work.census.headers; ++i) {
        const gcr::HeaderSeen& h = work.census.header[static_cast<std::size_t>(i)];
        // A header is foreign when it names another track or a sector past the track's last. With
        // 19 sectors on track 18, sector 18 belongs and sector 19 is foreign.
        if (h.track != t || h.sector >= tr.sectors) {
            // The list stops when full, but the count goes on, so tr.foreign can exceed the number
            // of listed entries.
            if (tr.foreign < MAX_LISTED_FOREIGN)
                tr.foreign_listed[static_cast<std::size_t>(tr.foreign)] = {h.track, h.sector};
            ++tr.foreign;
        }
        // The ID is compared only in sound headers, as a damaged one could show a false ID. This
        // test is separate from the one above: a foreign header can count here too.
        if (h.sound && h.id != report.id) {
            ++report.headers_other_id;
            report.other_id_on[static_cast<std::size_t>(t)] = true;
        }
    }

    // Tracks above this limit get their census but no sector codes; tr.decoded stays false for
    // them.
    if (t > gcr::HIGHEST_DECODED_TRACK)
        return;
    tr.decoded = true;
    gcr::decode_track_sectors(work.track, t, report.id, work.sectors);
    for (int s = 0; s < tr.sectors; ++s) {
        const SectorErrorCode code = work.sectors.decode[static_cast<std::size_t>(s)].code;
        tr.code[static_cast<std::size_t>(s)] = code;
        // A sector whose header was seen counts as found even if its data is bad, so found is
        // never less than good.
        if (code != SectorErrorCode::header_not_found && code != SectorErrorCode::no_sync)
            ++tr.found;
        if (code == SectorErrorCode::sector_ok) {
            ++tr.good;
            // The disk name is taken only from a sector that decoded without error; otherwise
            // has_name stays false.
            if (t == gcr::DIRECTORY_TRACK && s == 0)
                take_name(work.sectors.data[0], report);
        }
    }
}

// Gives 0 when the census has no headers. In a tie the track that reaches the top count first
// wins: headers naming 5, 6, 6, 5 give 6, since the second 5 only equals its count of 2.
int track_most_headers_name(const gcr::Census& census)
{
    std::array<int, TRACK_VALUES> named{};
    int best = 0, most = 0;
    for (int i = 0; i < census.headers; ++i) {
        const std::uint8_t track = census.header[static_cast<std::size_t>(i)].track;
        if (++named[track] > best) {
            best = named[track];
            most = track;
        }
    }
    return most;
}

// Adds to the totals rather than setting them, so it must run once per report, after the tracks
// are analysed. The ratios come before the losses, which judge their spread.
void weigh_disk(DiskReport& report)
{
    for (int t = 1; t <= D64_LAST_TRACK; ++t) {
        report.good_sectors += track_of(report, t).good;
        report.total_sectors += track_of(report, t).sectors;
    }
    measure_ratios(report);
    weigh_losses(report);
}

// Clears everything first, because the analysis adds to its counters, then fills in what depends
// on the track number alone. Absent tracks thus still have their sector count, which weigh_disk
// adds to the total.
void start_disk_report(DiskReport& report)
{
    report = DiskReport{};
    for (int t = 1; t <= LAST_TRACK; ++t) {
        TrackReport& tr = report.track[static_cast<std::size_t>(t)];
        tr.standard_zone = gcr::standard_zone(t);
        tr.sectors = gcr::sectors_of_track(t);
    }
}

// Compares each byte after the revolution with the one a revolution earlier. With start 100,
// length 7000 and a block of 8192 bytes, byte 7100 is held against byte 100, and 1092 bytes are
// compared. A length of zero gives zero counts.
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

// Works in two passes: the first gathers blocks to find the disk ID, the second analyses each
// track with that ID. The remaining blocks follow, and the verdicts come last because they read
// all of these results.
void analyse_dump(rawdump::DumpView dump, std::optional<std::uintmax_t> file_size, AnalysisWork& work,
                  DiskReport& report)
{
    start_disk_report(report);
    report.track18 = rawdump::read_track18_id(dump);
    std::array<std::optional<gcr::BlockView>, LAST_TRACK> walked;
    std::size_t n = 0;
    rawdump::TrackWalk id_walk;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const rawdump::TrackRead read = rawdump::read_track_block(dump, id_walk, t);
        // The search for the ID gets only the unbroken run of tracks from track 1, whereas the
        // second walk carries on past a gap.
        if (!read.bytes)
            break;
        walked[n++] = read.bytes;
    }
    // Must finish before any track is analysed: it borrows work.track and work.census, and
    // decoding needs the ID it finds.
    const gcr::FoundId found =
        rawdump::find_disk_id(rawdump::dump_block(dump, rawdump::track18_block_index(dump)),
                              std::span(walked).first(n), work.track, work.census);
    report.id = found.id;
    report.id_source = found.source;

    std::array<bool, MAX_BLOCKS> taken{};
    rawdump::TrackWalk walk;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const rawdump::TrackRead read = rawdump::read_track_block(dump, walk, t);
        if (!read.bytes)
            continue;
        // Marks the block as used, so the scan below does not report it a second time.
        taken[read.block] = true;
        analyse_track(t, dump, read.block, *read.bytes, work, report);
    }

    // Every other whole block: the half tracks the walk passed over and
    // whatever the dump holds beyond the last full track.
    for (std::size_t k = 0; k < rawdump::TABLE_BLOCKS; ++k) {
        if (taken[k])
            continue;
        const auto bytes = rawdump::dump_block(dump, k);
        // The first index without a whole block ends the scan.
        if (!bytes)
            break;
        analyse_other_block(k, dump, *bytes, work, report.other[static_cast<std::size_t>(report.blocks++)]);
    }

    if (file_size)
        report.past_table = rawdump::past_table(*file_size);

    // Comes before weigh_disk, which counts a foreseen stop as a loss.
    foresee_maked64(report);
    weigh_disk(report);
}

// Adding half the capacity rounds to the nearest tenth. A revolution of 7600 bytes against 7692
// gives 7603846 / 7692 = 988, or 98.8 per cent. The capacity must not be zero.
int capacity_tenths(int revolution, int capacity)
{
    return (revolution * PER_CENT_TENTHS + capacity / 2) / capacity;
}

bool syncs_unlike_sectors(const TrackReport& tr)
{
    // A record too long to decode has no census to judge.
    return tr.revolution != 0 && !tr.too_long && tr.syncs != SYNCS_PER_SECTOR * tr.sectors;
}

bool holds_foreign_headers(const TrackReport& tr)
{
    return tr.foreign != 0;
}

// False also when nothing was compared, so it does not prove that the revolution repeats.
bool differs_past_revolution(const TrackReport& tr)
{
    return tr.past.differ > 0;
}

// Stops at the first padding byte, so anything stored behind it is dropped. Shifted letters are
// mapped by their distance from 0xC1: 0xC8 is 7 further on and becomes 'H'. Printable ASCII stays
// as it is, and 0x0D becomes '?'.
std::string disk_name_text(std::span<const std::uint8_t, gcr::DISK_NAME_LENGTH> name)
{
    std::string text;
    for (const std::uint8_t c : name) {
        if (c == gcr::DISK_NAME_PADDING)
            break;
        char shown = UNPRINTABLE;
        if (c >= SHIFTED_A && c <= SHIFTED_Z)
            shown = static_cast<char>('A' + (c - SHIFTED_A));
        else if (c >= static_cast<std::uint8_t>(FIRST_PRINTABLE) && c <= static_cast<std::uint8_t>(LAST_PRINTABLE))
            shown = static_cast<char>(c);
        text += shown;
    }
    return text;
}

bool loses(const DiskReport& report, Loss loss)
{
    return report.loss[static_cast<std::size_t>(loss)];
}

// Narrower than keeps_as_d64: the other losses, such as foreign headers, do not count here.
bool d64_converts_clean(const DiskReport& report)
{
    return !loses(report, Loss::bad_sectors) && !loses(report, Loss::maked64_stops);
}

} // namespace dumpreport
