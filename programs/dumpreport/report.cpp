/*
 * Puts an analysed dump into words: write_table prints a table and summary, report_json builds the
 * same facts as a JSON document. Both only read the DiskReport, and they share helpers so that the
 * two forms agree. Predicates on a track number go to track_list or tracks_text for prose and to
 * track_array for JSON. The wording on track 18, on maked64's stop and on the reasons for an image
 * type is likewise made in one place. The dump's name is made printable for the table but goes
 * unchanged into the JSON.
 */
#include "dumpreport/report.hpp"

#include <array>
#include <vector>

#include "dumpreport/utf8.hpp"
#include "gcr/g64_format.hpp"
#include "support/stop_messages.hpp"

namespace dumpreport {
namespace {

// Percentages are whole numbers of tenths throughout, so 1003 stands for 100.3; they are split or
// divided only on output.
constexpr int TENTHS_PER_UNIT = 10;
// Characters a terminal takes as controls: C0, DEL and C1.
constexpr char32_t C0_END = 0x20, DELETE = 0x7F, C1_FIRST = 0x80, C1_LAST = 0x9F;

// The result is cut at 255 characters without notice, so longer or unbounded text is joined as
// std::string instead. The values must match the conversions in fmt, and a std::string has to be
// passed by its c_str().
std::string format(const char* fmt, auto... values)
{
    std::array<char, 256> buffer{};
    std::snprintf(buffer.data(), buffer.size(), fmt, values...);
    return buffer.data();
}

const TrackReport& track_of(const DiskReport& report, int t)
{
    // The array is indexed by the track number itself, so t counts from 1 and no offset is taken
    // off.
    return report.track[static_cast<std::size_t>(t)];
}

// The text as it may reach a terminal: its controls (C0, DEL, C1) and
// every byte of malformed UTF-8 as \xHH of their bytes, the rest as it is.
std::string terminal_text(const std::string& text)
{
    return rewrite_utf8(text, [](const Utf8Piece& piece, std::string& out) {
        const char32_t c = piece.code_point;
        // A C1 control can be well-formed UTF-8, so it is caught by its code point and not by its
        // bytes: U+009B arrives as C2 9B and comes out as \xc2\x9b.
        if (piece.valid && !(c < C0_END || c == DELETE || (c >= C1_FIRST && c <= C1_LAST))) {
            out += piece.bytes;
            return;
        }
        // The cast through unsigned char matters where char is signed: without it C2 would be
        // widened to ffffffc2.
        for (const char b : piece.bytes)
            out += format("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(b)));
    });
}

// "3, 5, 9-11" for the tracks for which `pick` holds; "none" for no track.
template <typename Pick>
std::string track_list(Pick pick)
{
    // pick may be asked more than once about the same track, here and in tracks_text, so it must
    // give the same answer each time and have no side effects.
    std::string list;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        if (!pick(t))
            continue;
        // Extends the run while the next track is picked too. For 9, 10 and 11 it stops at 11, the
        // text gets "9-11", and setting t to 11 lets the loop go on at 12. The bound is tested
        // before pick, so pick never sees a track above LAST_TRACK.
        int last = t;
        while (last < LAST_TRACK && pick(last + 1))
            ++last;
        if (!list.empty())
            list += ", ";
        list += last == t ? format("%d", t) : format("%d-%d", t, last);
        t = last;
    }
    return list.empty() ? "none" : list;
}

// "track 3", "tracks 3, 9", "tracks 9-11"; "none" for no track.
template <typename Pick>
std::string tracks_text(Pick pick)
{
    // The count serves only to choose between no track, singular and plural; track_list walks the
    // tracks again for the numbers.
    int count = 0;
    for (int t = 1; t <= LAST_TRACK; ++t)
        count += pick(t) ? 1 : 0;
    if (count == 0)
        return "none";
    return (count == 1 ? "track " : "tracks ") + track_list(pick);
}

// Gives plain track numbers without ranges, and an empty array, not null, when no track is picked.
template <typename Pick>
nlohmann::ordered_json track_array(Pick pick)
{
    auto list = nlohmann::ordered_json::array();
    for (int t = 1; t <= LAST_TRACK; ++t)
        if (pick(t))
            list.push_back(t);
    return list;
}

// A track has to be present to count as unformatted, so no track is listed both here and as
// missing.
bool unformatted(const DiskReport& report, int t)
{
    return track_of(report, t).present && !track_of(report, t).formatted;
}
bool missing(const DiskReport& report, int t)
{
    return !track_of(report, t).present;
}
bool too_long(const DiskReport& report, int t)
{
    // A revolution of 0 means none was found, so such a track is not counted as long.
    return track_of(report, t).revolution > static_cast<int>(gcr::G64_MAX_TRACK_SIZE);
}
bool missing_d64_track(const DiskReport& report)
{
    // Only the tracks a D64 holds are looked at; a dump that ends after track 35 is still complete
    // in this sense.
    for (int t = 1; t <= D64_LAST_TRACK; ++t)
        if (missing(report, t))
            return true;
    return false;
}

// Expects a figure that is not negative, since quotient and remainder are printed separately. 973
// gives "97.3" and 1000 gives "100.0".
std::string tenths_text(int tenths)
{
    return format("%d.%d", tenths / TENTHS_PER_UNIT, tenths % TENTHS_PER_UNIT);
}

// The same figure as a JSON number.
double per_cent(int tenths)
{
    return static_cast<double>(tenths) / TENTHS_PER_UNIT;
}

// The enumerator's own value is the number shown in table and JSON, so renumbering the enum would
// change both outputs.
int code_value(SectorErrorCode code)
{
    return static_cast<int>(code);
}

// The sectors that are not good, runs of one code as one range:
// "sectors 0-20: 3 no sync; sector 5: 11 ID mismatch".
std::string bad_sector_text(const TrackReport& tr)
{
    // Stays empty when every sector is good, which is how write_track_row knows to leave the line
    // out.
    std::string text;
    for (int s = 0; s < tr.sectors; ++s) {
        const SectorErrorCode code = tr.code[static_cast<std::size_t>(s)];
        if (code == SectorErrorCode::sector_ok)
            continue;
        // A run joins only neighbours with the same code: a good sector or another code ends it.
        // Sectors 4 to 6 with one code and 7 with another give two entries, and the loop resumes
        // after the last sector taken.
        int last = s;
        while (last + 1 < tr.sectors && tr.code[static_cast<std::size_t>(last + 1)] == code)
            ++last;
        if (!text.empty())
            text += "; ";
        text += last == s ? format("sector %d", s) : format("sectors %d-%d", s, last);
        text += format(": %d %s", code_value(code), sector_error_name(code));
        s = last;
    }
    return text;
}

std::string foreign_text(const TrackReport& tr)
{
    std::string text;
    // tr.foreign counts all foreign headers found, while the list keeps at most
    // MAX_LISTED_FOREIGN, so the smaller number bounds the index. If the list kept 8 and 10 were
    // found, the text would end in " and 2 more".
    const int listed = std::min(tr.foreign, MAX_LISTED_FOREIGN);
    for (int i = 0; i < listed; ++i) {
        const ForeignHeader& f = tr.foreign_listed[static_cast<std::size_t>(i)];
        if (!text.empty())
            text += ", ";
        text += format("%d/%d", f.track, f.sector);
    }
    if (tr.foreign > listed)
        text += format(" and %d more", tr.foreign - listed);
    return text;
}

void write_track_row(int t, const TrackReport& tr, std::FILE* out)
{
    // An absent track gets only its number and this remark; its other fields are not printed.
    if (!tr.present) {
        std::fprintf(out, "%5d  not in the dump\n", t);
        return;
    }
    std::fprintf(out, "%5d %5d %4d  %d/%d ", t, tr.block, tr.half_track, tr.zone, tr.standard_zone);
    // Zero stands for no revolution. Both branches print 14 characters, the percent sign making up
    // for the narrower %6s, so the columns after them stay in line. The per cent is taken against
    // the capacity of the track's standard zone, by track number.
    if (tr.revolution != 0)
        std::fprintf(out, " %5d %6s%%", tr.revolution,
                     tenths_text(capacity_tenths(tr.revolution, gcr::track_capacity(t))).c_str());
    else
        std::fprintf(out, " %5s %7s", "none", "-");
    std::fprintf(out, " %5d %7d ", tr.syncs, tr.longest_stretch);
    // The dashes use the same widths as the numbers, so a track that was not decoded keeps the
    // columns aligned and is not taken for one with zero good sectors.
    if (tr.decoded)
        std::fprintf(out, " %3d %5d %4d ", tr.sectors, tr.found, tr.good);
    else
        std::fprintf(out, " %3s %5s %4s ", "-", "-", "-");
    std::fprintf(out, " %6d %6d\n", tr.past.differ, tr.past.compared);

    // The notes below belong to the row just printed and are indented under it. This one tells
    // apart the two ways to be unformatted: no revolution at all, or a revolution without a header
    // block.
    if (!tr.formatted)
        std::fprintf(out, "        unformatted: %s\n",
                     tr.revolution == 0 ? "no revolution found" : "no header block in the revolution");
    // The codes are consulted only for a decoded track; otherwise the text is left empty and no
    // line follows.
    const std::string bad = tr.decoded ? bad_sector_text(tr) : "";
    if (!bad.empty())
        std::fprintf(out, "        %s\n", bad.c_str());
    if (tr.foreign != 0)
        std::fprintf(out, "        foreign headers (track/sector): %s\n", foreign_text(tr).c_str());
}

void write_block_row(const BlockReport& b, std::FILE* out)
{
    std::fprintf(out, "%5d %4d %4d ", b.block, b.half_track, b.zone);
    if (b.revolution != 0)
        std::fprintf(out, " %10d", b.revolution);
    else
        std::fprintf(out, " %10s", "none");
    // Says what the syncs were counted over, the revolution or the whole block, because the two
    // counts cannot be compared directly.
    std::fprintf(out, " %5d %-11s", b.syncs, b.syncs_in_revolution ? "revolution" : "block");
    // Zero means that no track number is known from the block's headers, and a dash is shown.
    if (b.headers_of != 0)
        std::fprintf(out, " track %d\n", b.headers_of);
    else
        std::fprintf(out, " -\n");
}

// What the block the D64 converter reads for track 18 gave, when no ID.
std::string track18_fault(const DiskReport& report)
{
    // The opening shared by both sentences; its closing comma lets the rest follow directly.
    const std::string block =
        format("block %d, which maked64 reads for track 18,", static_cast<int>(report.track18.block));
    // Every status but block_missing gets the second wording, so this is to be called only when
    // track 18's block gave no ID.
    if (report.track18.status == rawdump::Track18IdStatus::block_missing)
        return block + " is not in the dump whole";
    return block + " holds no header block of track 18 sector 0";
}

std::string id_line(const DiskReport& report)
{
    // Each source has its own wording, and the two that are not track 18 also say why its block
    // did not serve. With no ID found, report.id is still shown, because it is the value the
    // sectors were decoded against.
    switch (report.id_source) {
    case IdSource::track18:
        return id_text(report.id) + format(", from track 18 (block %d)", static_cast<int>(report.track18.block));
    case IdSource::majority:
        return id_text(report.id) + ", the ID most sound headers carry; " + track18_fault(report);
    case IdSource::none:
        break;
    }
    return "none; " + track18_fault(report) + ", and no sound header carries one; sectors decoded against " +
           id_text(report.id);
}

// Tracks 1, 2, ... up to the first one the walk finds no block for: the
// walk stops at the dump's end, so these are all the tracks it took.
int walked_tracks(const DiskReport& report)
{
    int n = 0;
    // Stops at the first gap: with tracks 1 to 38 present and 39 absent the result is 38. The
    // bound is tested first, so track n + 1 is within the table when it is looked up.
    while (n < LAST_TRACK && track_of(report, n + 1).present)
        ++n;
    return n;
}

// The blocks the ID was taken from: track 18's block, or the blocks whose
// headers were tallied (those the walk took).
nlohmann::ordered_json id_blocks(const DiskReport& report)
{
    // The array stays empty when the ID has no source, so a reader can tell that case from one or
    // more blocks.
    auto blocks = nlohmann::ordered_json::array();
    if (report.id_source == IdSource::track18)
        blocks.push_back(report.track18.block);
    else if (report.id_source == IdSource::majority)
        for (int t = 1; t <= walked_tracks(report); ++t)
            blocks.push_back(track_of(report, t).block);
    return blocks;
}

// When the ID is not the one of the block the D64 converter reads for track
// 18: which blocks the ID, the name and the codes come from instead.
std::string sources_line(const DiskReport& report)
{
    // The name and the codes come from the blocks the walk took, and the walk's block for track 18
    // need not be the one maked64 reads. That is why the block is named here from the track table
    // and not from report.track18.
    const TrackReport& directory = track_of(report, gcr::DIRECTORY_TRACK);
    const std::string name_block =
        directory.present ? format("block %d for track 18", directory.block) : "track 18 not in the dump";
    // This first half is written only for a majority ID. When it is empty the second half opens
    // the sentence, so the next step picks "The" or "the" accordingly.
    std::string line = report.id_source == IdSource::majority
                           ? format("The ID comes from the headers of the blocks the walk took for tracks 1 to %d; ",
                                    walked_tracks(report))
                           : "";
    line += line.empty() ? "The" : "the";
    // The disk name is mentioned only when there is one, and the verb changes with it.
    line += report.has_name ? " disk name and the codes come" : " codes come";
    return line + " from the block the walk took for each track (" + name_block + ").";
}

// The message the D64 converter would stop with, without its newline, or
// nothing when it would convert.
std::string maked64_message(const DiskReport& report)
{
    // Every stop has to set the message before it is copied into a std::string, which must not be
    // built from a null pointer; a new Maked64Stop value needs its own case.
    const char* message = nullptr;
    switch (report.maked64_stop) {
    case Maked64Stop::none: return "";
    case Maked64Stop::at_track18: message = support::track18_stop_message(report.track18.status); break;
    case Maked64Stop::in_walk: message = support::READ_TRACK_FAILED; break;
    }
    std::string text = message;
    // The shared messages may end in a newline for printing on their own. One is dropped so that
    // the text can stand inside quotes, and the empty test comes first because back() needs a
    // character.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Adds the cause in brackets to the message: the fault of track 18's block, or the number of the
// track at which the walk stopped.
std::string maked64_line(const DiskReport& report)
{
    switch (report.maked64_stop) {
    case Maked64Stop::none: return "converts";
    case Maked64Stop::at_track18:
        return "stops with \"" + maked64_message(report) + "\" (" + track18_fault(report) + ")";
    case Maked64Stop::in_walk: break;
    }
    return "stops with \"" + maked64_message(report) + "\" (" +
           format("track %d is not in the dump", report.maked64_stop_track) + ")";
}

std::string ratio_text(const RatioRange& ratio)
{
    return tenths_text(ratio.min_tenths) + "% to " + tenths_text(ratio.max_tenths) + "%";
}

// Each thing a D64 of the disk would lose, as a short text.
std::vector<std::string> image_type_reasons(const DiskReport& report)
{
    std::vector<std::string> reasons;
    // Limits a fact about a track to tracks 1 to 35 before naming the tracks that show it. It
    // takes a plain function pointer, so the facts passed in must be free functions on a
    // TrackReport.
    const auto on_tracks = [&](bool (*fact)(const TrackReport&)) {
        return tracks_text([&](int t) { return t <= D64_LAST_TRACK && fact(track_of(report, t)); });
    };
    // Loss flags are indexed by the value of Loss, so the reasons come out in the enum's order. A
    // new kind needs both a slot in the array and a case below, or it would be raised without a
    // reason in the list.
    for (std::size_t k = 0; k < LOSS_KINDS; ++k) {
        if (!report.loss[k])
            continue;
        switch (static_cast<Loss>(k)) {
        case Loss::bad_sectors:
            reasons.push_back(format("not every sector of tracks 1 to 35 is good (%d of %d)", report.good_sectors,
                                     report.total_sectors));
            break;
        case Loss::maked64_stops: reasons.push_back("maked64 stops with \"" + maked64_message(report) + "\""); break;
        case Loss::formatted_beyond:
            // The one reason that looks at tracks past 35, so it cannot go through on_tracks.
            reasons.push_back("formatted beyond track 35: " + tracks_text([&](int t) {
                                  return t > D64_LAST_TRACK && track_of(report, t).formatted;
                              }));
            break;
        case Loss::ratio_spread:
            // Reads report.ratio without a test, so this loss may be set only when a ratio exists.
            // A minimum of 973 and a maximum of 1001 give "2.8 points (97.3% to 100.1%)".
            reasons.push_back(format("revolution lengths against zone capacity spread over %s points (",
                                     tenths_text(report.ratio->max_tenths - report.ratio->min_tenths).c_str()) +
                              ratio_text(*report.ratio) + "); one drive at one speed stays within " +
                              tenths_text(MAX_RATIO_SPREAD_TENTHS));
            break;
        case Loss::syncs_unlike:
            reasons.push_back("not two syncs per sector: " + on_tracks(syncs_unlike_sectors));
            break;
        case Loss::foreign_headers: reasons.push_back("foreign headers: " + on_tracks(holds_foreign_headers)); break;
        case Loss::differs_past:
            reasons.push_back("the read past the revolution differs: " + on_tracks(differs_past_revolution));
            break;
        }
    }
    return reasons;
}

// Builds the JSON twin of write_track_row. The keys keep the order they are added in, as
// ordered_json does.
nlohmann::ordered_json track_json(int t, const TrackReport& tr)
{
    nlohmann::ordered_json j;
    j["track"] = t;
    j["present"] = tr.present;
    j["standard_zone"] = tr.standard_zone;
    // An absent track ends here with three fields, so a reader has to look at "present" before
    // asking for the others.
    if (!tr.present)
        return j;
    j["block"] = tr.block;
    j["half_track"] = tr.half_track;
    j["zone"] = tr.zone;
    j["formatted"] = tr.formatted;
    // Null and not 0 when no revolution was found, so that nobody reckons with a length of zero.
    // The keys are there either way.
    if (tr.revolution != 0) {
        j["revolution"] = tr.revolution;
        j["capacity_percent"] = per_cent(capacity_tenths(tr.revolution, gcr::track_capacity(t)));
    } else {
        j["revolution"] = nullptr;
        j["capacity_percent"] = nullptr;
    }
    j["syncs"] = tr.syncs;
    j["longest_stretch"] = tr.longest_stretch;
    if (tr.decoded) {
        // nlohmann turns a brace list of pairs that each begin with a string into an object, so
        // this is an object and not an array of arrays.
        j["sectors"] = {{"expected", tr.sectors}, {"found", tr.found}, {"good", tr.good}};
        // "codes" has one number per sector, with the sector as its index, while "bad_sectors"
        // repeats only the ones not good, with their names. Both are filled in one pass and so
        // agree.
        auto codes = nlohmann::ordered_json::array();
        auto bad = nlohmann::ordered_json::array();
        for (int s = 0; s < tr.sectors; ++s) {
            const SectorErrorCode code = tr.code[static_cast<std::size_t>(s)];
            codes.push_back(code_value(code));
            if (code != SectorErrorCode::sector_ok)
                bad.push_back({{"sector", s}, {"code", code_value(code)}, {"name", sector_error_name(code)}});
        }
        j["codes"] = codes;
        j["bad_sectors"] = bad;
    } else {
        // A track that was not decoded keeps the keys with null, which differs from a decoded
        // track whose list of bad sectors is empty.
        j["sectors"] = nullptr;
        j["codes"] = nullptr;
        j["bad_sectors"] = nullptr;
    }
    auto foreign = nlohmann::ordered_json::array();
    for (int i = 0; i < std::min(tr.foreign, MAX_LISTED_FOREIGN); ++i) {
        const ForeignHeader& f = tr.foreign_listed[static_cast<std::size_t>(i)];
        foreign.push_back({{"track", f.track}, {"sector", f.sector}});
    }
    // "count" may be larger than the number of entries in "listed", which stops at
    // MAX_LISTED_FOREIGN.
    j["foreign_headers"] = {{"count", tr.foreign}, {"listed", foreign}};
    j["past_cycle"] = {{"compared", tr.past.compared}, {"differ", tr.past.differ}};
    return j;
}

nlohmann::ordered_json block_json(const BlockReport& b)
{
    nlohmann::ordered_json j;
    j["block"] = b.block;
    j["half_track"] = b.half_track;
    j["zone"] = b.zone;
    // Both sides are wrapped as JSON values because a conditional expression has no common type
    // for an int and nullptr.
    j["revolution"] = b.revolution != 0 ? nlohmann::ordered_json(b.revolution) : nlohmann::ordered_json(nullptr);
    j["syncs"] = b.syncs;
    j["syncs_counted_in"] = b.syncs_in_revolution ? "revolution" : "block";
    j["headers_of_track"] = b.headers_of != 0 ? nlohmann::ordered_json(b.headers_of) : nlohmann::ordered_json(nullptr);
    return j;
}

} // namespace

// Outside the unnamed namespace because the disk map's title uses it too. The bytes are printed in
// stored order as lower-case hex: 0x41 and 0x3A give "41 3a".
std::string id_text(const DiskId& id)
{
    return format("%02x %02x", id[0], id[1]);
}

void write_table(const DiskReport& report, const std::string& dump_name, std::FILE* out)
{
    std::fprintf(out, "Dump: %s\n", terminal_text(dump_name).c_str());
    std::fprintf(out, "Disk ID: %s\n", id_line(report).c_str());
    // Tested before the count: without any sound header the count of other IDs may be 0 as well,
    // and the next branch would then claim that every header agrees.
    if (report.id_source == IdSource::none)
        std::fputs("No sound header block on the disk.\n", out);
    else if (report.headers_other_id == 0)
        std::fputs("Every header carries this ID.\n", out);
    else
        std::fprintf(out, "%d %s another ID, on %s.\n", report.headers_other_id,
                     report.headers_other_id == 1 ? "header carries" : "headers carry",
                     tracks_text([&](int t) { return report.other_id_on[static_cast<std::size_t>(t)]; }).c_str());
    if (report.has_name)
        std::fprintf(out, "Disk name: \"%s\"\n", report.name.data());
    else
        std::fputs("Disk name: none (track 18 sector 0 does not decode)\n", out);
    // Needed only when the ID did not come from track 18's block, since the reader could otherwise
    // take that block as the source of the name and codes too.
    if (report.id_source != IdSource::track18)
        std::fprintf(out, "%s\n", sources_line(report).c_str());

    // Zone: the block's density zone / the track's standard zone.
    std::fputs("\nTrack Block Half Zone    Revolution  Syncs Longest     Sectors        Past cycle\n"
               "                  b/s  bytes of zone       stretch  exp found good  differ     of\n",
               out);
    // Prints a row for every track up to LAST_TRACK, absent ones included. The two heading lines
    // above are spaced by hand to fit the widths in write_track_row, so a change to one needs the
    // other changed as well.
    for (int t = 1; t <= LAST_TRACK; ++t)
        write_track_row(t, track_of(report, t), out);

    std::fputs("\nOther blocks (half tracks the walk passed over, blocks past the last track)\n", out);
    // report.blocks is the number of entries in use in report.other, and only that many are read.
    if (report.blocks == 0) {
        std::fputs("none\n", out);
    } else {
        std::fputs("Block Half Zone  Revolution Syncs counted in  Headers of\n", out);
        for (int i = 0; i < report.blocks; ++i)
            write_block_row(report.other[static_cast<std::size_t>(i)], out);
    }

    std::fputs("\nSummary\n", out);
    std::fprintf(out, "Good sectors: %d of %d\n", report.good_sectors, report.total_sectors);
    std::fprintf(out, "Tracks not in the dump: %s\n", track_list([&](int t) { return missing(report, t); }).c_str());
    std::fprintf(out, "Unformatted tracks: %s\n", track_list([&](int t) { return unformatted(report, t); }).c_str());
    std::fprintf(out, "Revolutions longer than %d bytes: %s\n", static_cast<int>(gcr::G64_MAX_TRACK_SIZE),
                 tracks_text([&](int t) { return too_long(report, t); }).c_str());
    // The ratio is optional and is followed only after the test; without any revolution there is
    // no range to show.
    std::fprintf(out, "Revolution length against zone capacity, tracks 1 to 35: %s\n",
                 report.ratio ? ratio_text(*report.ratio).c_str() : "none (no revolution found)");
    std::fprintf(out, "Blocks past the %d the track table can describe: ", MAX_BLOCKS);
    // Three outcomes are kept apart: no count could be made, nothing lies past the table, or
    // something does. The middle one tests the bytes and not the blocks, so a rest too short to
    // count as a block would still be reported.
    if (!report.past_table)
        std::fputs("not counted: not a regular file\n", out);
    else if (report.past_table->bytes == 0)
        std::fputs("none\n", out);
    else
        std::fprintf(out, "%ju (%ju bytes), not read\n", report.past_table->blocks, report.past_table->bytes);
    std::fprintf(out, "maked64: %s\n", maked64_line(report).c_str());
    std::fprintf(out, "Image type that keeps everything: %s\n", report.keeps_as_d64 ? "D64" : "G64");
    // Without a loss the list is empty and nothing is printed under the image type.
    for (const std::string& reason : image_type_reasons(report))
        std::fprintf(out, "  - %s\n", reason.c_str());
}

// The name is stored as it came, without terminal_text. nlohmann checks UTF-8 only when the
// document is turned into text, and by default throws on malformed bytes, so the code that does so
// has to choose how they are handled.
nlohmann::ordered_json report_json(const DiskReport& report, const std::string& dump_name)
{
    nlohmann::ordered_json j;
    j["dump"] = dump_name;
    // "track18_block" is the block maked64 reads for track 18, whereas "from_blocks" lists where
    // the ID was really taken from; they match only when the source is track 18.
    j["disk_id"] = {
        {"bytes", {report.id[0], report.id[1]}},
        {"hex", id_text(report.id)},
        {"source", gcr::id_source_name(report.id_source)},
        {"headers_with_other_id", report.headers_other_id},
        {"tracks_with_other_id", track_array([&](int t) { return report.other_id_on[static_cast<std::size_t>(t)]; })},
        {"track18_block", report.track18.block},
        {"from_blocks", id_blocks(report)},
    };
    // Without a name both this and its block are null. The block given is the one the walk took
    // for the directory track, as in sources_line.
    j["disk_name"] = report.has_name ? nlohmann::ordered_json(report.name.data()) : nlohmann::ordered_json(nullptr);
    j["disk_name_block"] = report.has_name ? nlohmann::ordered_json(track_of(report, gcr::DIRECTORY_TRACK).block)
                                           : nlohmann::ordered_json(nullptr);
    auto tracks = nlohmann::ordered_json::array();
    for (int t = 1; t <= LAST_TRACK; ++t)
        tracks.push_back(track_json(t, track_of(report, t)));
    j["tracks"] = tracks;
    auto blocks = nlohmann::ordered_json::array();
    for (int i = 0; i < report.blocks; ++i)
        blocks.push_back(block_json(report.other[static_cast<std::size_t>(i)]));
    j["other_blocks"] = blocks;
    // Uses the same predicates as the printed summary, so the lists match it. Null for
    // "revolution_ratio" means no revolution was found, and null for "blocks_past_table" that
    // nothing was counted, which is not the same as a count of 0. "d64_tracks_complete" says only
    // that tracks 1 to 35 are present, not that their sectors are good.
    j["summary"] = {
        {"good_sectors", report.good_sectors},
        {"sectors", report.total_sectors},
        {"missing_tracks", track_array([&](int t) { return missing(report, t); })},
        {"unformatted_tracks", track_array([&](int t) { return unformatted(report, t); })},
        {"long_tracks", track_array([&](int t) { return too_long(report, t); })},
        {"revolution_ratio", report.ratio ? nlohmann::ordered_json{{"min", per_cent(report.ratio->min_tenths)},
                                                                   {"max", per_cent(report.ratio->max_tenths)}}
                                          : nlohmann::ordered_json(nullptr)},
        {"blocks_past_table", report.past_table ? nlohmann::ordered_json{{"count", report.past_table->blocks},
                                                                         {"bytes", report.past_table->bytes}}
                                                : nlohmann::ordered_json(nullptr)},
        {"maked64",
         {{"converts", report.maked64_stop == Maked64Stop::none},
          {"message", report.maked64_stop == Maked64Stop::none ? nlohmann::ordered_json(nullptr)
                                                               : nlohmann::ordered_json(maked64_message(report))}}},
        {"image_type", report.keeps_as_d64 ? "D64" : "G64"},
        {"image_type_reasons", image_type_reasons(report)},
        {"d64_tracks_complete", !missing_d64_track(report)},
    };
    return j;
}

} // namespace dumpreport
