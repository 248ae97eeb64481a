/*
 * Draws a disk report as one SVG document, written piece by piece to a stdio stream. write_map
 * first asks map_rings how many rings to draw and shares the radius between hub and rim among
 * them. For each sector swatch_of picks a colour and label, polar places the corners and
 * write_sector prints the slice. The legend is built from the same swatches, so picture and key
 * agree. SVG paints in document order, so the background must come first and the hub before the
 * text on it. No state is kept between calls.
 */
#include "dumpreport/map.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "dumpreport/report.hpp"
#include "dumpreport/utf8.hpp"

namespace dumpreport {
namespace {

constexpr double FULL_TURN_DEGREES = 360.0;
constexpr double DEGREES_TO_RADIANS = std::numbers::pi / 180.0;

// What a sector's colour stands for, legend order.
struct Swatch {
    // Both pointers are borrowed, from literals or from a MapWords, whose strings must outlive the
    // swatch. The label is printed into the SVG without escaping, so it must hold no markup
    // characters.
    const char* colour;
    const char* label;
};
constexpr Swatch OK = {"#2ca02c", "1 ok"};
constexpr Swatch HEADER_NOT_FOUND = {"#d62728", "2 header not found"};
constexpr Swatch NO_SYNC = {"#9467bd", "3 no sync"};
constexpr Swatch DATA_NOT_FOUND = {"#ff7f0e", "4 data not found"};
constexpr Swatch DATA_CHECKSUM = {"#ffd700", "5 data checksum"};
constexpr Swatch HEADER_CHECKSUM = {"#1f77b4", "9 header checksum"};
constexpr Swatch ID_MISMATCH = {"#e377c2", "11 ID mismatch"};
// A bare colour, since its label depends on the input's kind; the Swatch is put together where the
// MapWords are at hand.
constexpr const char* NOT_DECODED_COLOUR = "#9ecae1";
constexpr Swatch UNFORMATTED = {"#bdbdbd", "unformatted"};
constexpr const char* NOT_THERE_COLOUR = "#555555";

// The legend, in order, with the words of the input's kind.
std::array<Swatch, 10> legend(const MapWords& words)
{
    return {OK, HEADER_NOT_FOUND, NO_SYNC, DATA_NOT_FOUND, DATA_CHECKSUM, HEADER_CHECKSUM, ID_MISMATCH,
            Swatch{NOT_DECODED_COLOUR, words.not_decoded}, UNFORMATTED, Swatch{NOT_THERE_COLOUR, words.not_there}};
}

constexpr const char* FONT = "font-family=\"DejaVu Sans, sans-serif\"";
constexpr int TITLE_X = 20, TITLE_Y = 34, TITLE_SIZE = 20;
constexpr int LEGEND_X = 820, LEGEND_Y = 90, LEGEND_STEP = 28, LEGEND_BOX = 18, LEGEND_TEXT_GAP = 8, LEGEND_SIZE = 13;
constexpr const char* SECTOR_EDGE = "stroke=\"#ffffff\" stroke-width=\"0.6\"";
constexpr const char* BACKGROUND = "#ffffff";
constexpr const char* HUB = "#f0f0f0";
constexpr char32_t CONTROL_LIMIT = 0x20;
constexpr char UNSHOWABLE = '?';
constexpr char32_t NOT_A_CHARACTER_FFFE = 0xFFFE, NOT_A_CHARACTER_FFFF = 0xFFFF;
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

Swatch swatch_of(SectorErrorCode code, const MapWords& words)
{
    // There is no default, so a compiler can warn when a new code has no colour.
    // track_out_of_range leaves the switch and is shown as not decoded.
    switch (code) {
    case SectorErrorCode::sector_ok: return OK;
    case SectorErrorCode::header_not_found: return HEADER_NOT_FOUND;
    case SectorErrorCode::no_sync: return NO_SYNC;
    case SectorErrorCode::data_not_found: return DATA_NOT_FOUND;
    case SectorErrorCode::data_checksum_error: return DATA_CHECKSUM;
    case SectorErrorCode::header_checksum_error: return HEADER_CHECKSUM;
    case SectorErrorCode::id_mismatch: return ID_MISMATCH;
    case SectorErrorCode::track_out_of_range: break;
    }
    return {NOT_DECODED_COLOUR, words.not_decoded};
}

// The order of the tests decides the colour: a track with a record too long is shown as not
// decoded even if it is also marked as not formatted. The sector codes are read only once the
// track is known to be decoded.
Swatch swatch_of(const TrackReport& tr, int sector, const MapWords& words)
{
    if (!tr.present)
        return {NOT_THERE_COLOUR, words.not_there};
    if (tr.too_long)
        return {NOT_DECODED_COLOUR, words.not_decoded};
    if (!tr.formatted)
        return UNFORMATTED;
    if (!tr.decoded)
        return {NOT_DECODED_COLOUR, words.not_decoded};
    return swatch_of(tr.code[static_cast<std::size_t>(sector)], words);
}

// The text as XML 1.0 character data in UTF-8: markup characters escaped;
// malformed UTF-8 and the two characters XML does not allow (U+FFFE and
// U+FFFF; the surrogate halves are malformed already) replaced by U+FFFD,
// as the JSON report replaces malformed UTF-8; controls, which XML allows
// not even escaped, shown as '?'.
std::string escaped(const std::string& text)
{
    return rewrite_utf8(text, [](const Utf8Piece& piece, std::string& out) {
        // Tested before the switch, so that only code points that were decoded and that XML allows
        // are compared there.
        if (!piece.valid || piece.code_point == NOT_A_CHARACTER_FFFE || piece.code_point == NOT_A_CHARACTER_FFFF) {
            out += REPLACEMENT_CHARACTER;
            return;
        }
        switch (piece.code_point) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Tabs and newlines fall under the limit too, so a name holding them still gives a
            // title on one line.
            if (piece.code_point < CONTROL_LIMIT)
                out += UNSHOWABLE;
            else
                out += piece.bytes;
        }
    });
}

struct Point {
    double x, y;
};

// Clockwise from twelve o'clock, as the sectors are laid out.
Point polar(double radius, double degrees)
{
    const double a = degrees * DEGREES_TO_RADIANS;
    // SVG's y grows downwards, hence the minus before the cosine. With radius 370, 0 degrees gives
    // (410, 60), the top, and 90 degrees gives (780, 430), the right.
    return {MAP_CENTER_X + radius * std::sin(a), MAP_CENTER_Y - radius * std::cos(a)};
}

void write_sector(std::FILE* out, double outer, double inner, double from, double to, const Swatch& swatch, int track,
                  int sector)
{
    // The outline runs clockwise along the outer arc from a to b, straight in to c, back along the
    // inner arc to d, and closes. The sweep flags 1 and 0 give the two arcs their opposite
    // directions. The large-arc flag stays 0, which holds only while a slice spans less than half
    // a turn.
    const Point a = polar(outer, from), b = polar(outer, to), c = polar(inner, to), d = polar(inner, from);
    std::fprintf(out,
                 "<path d=\"M %.2f %.2f A %.2f %.2f 0 0 1 %.2f %.2f L %.2f %.2f A %.2f %.2f 0 0 0 %.2f %.2f Z\" "
                 "fill=\"%s\" %s><title>track %d sector %d: %s</title></path>\n",
                 a.x, a.y, outer, outer, b.x, b.y, c.x, c.y, inner, inner, d.x, d.y, swatch.colour, SECTOR_EDGE, track,
                 sector, swatch.label);
}

} // namespace

int map_rings(const DiskReport& report)
{
    // One formatted track past 35 is enough to draw all the rings up to LAST_TRACK, so the ring
    // width depends only on which of the two counts is returned.
    for (int t = D64_LAST_TRACK + 1; t <= LAST_TRACK; ++t)
        if (report.track[static_cast<std::size_t>(t)].formatted)
            return LAST_TRACK;
    return D64_LAST_TRACK;
}

void write_map(const DiskReport& report, const std::string& name, std::FILE* out, const MapWords& words)
{
    const int rings = map_rings(report);
    // 280 units are shared out: 8 per ring for 35 rings, about 6.67 for 42. The radii are doubles,
    // so nothing is cut off.
    const double ring_width = (MAP_OUTER_RADIUS - MAP_HUB_RADIUS) / rings;

    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                 "<rect width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                 MAP_WIDTH, MAP_HEIGHT, MAP_WIDTH, MAP_HEIGHT, MAP_WIDTH, MAP_HEIGHT, BACKGROUND);

    // The title is gathered raw and escaped once as a whole when printed; escaping a part here
    // would escape it twice.
    std::string title = name + " - ID " + id_text(report.id);
    if (report.id_source != IdSource::track18)
        title += words.id_elsewhere;
    title += report.has_name ? " - \"" + std::string(report.name.data()) + "\"" : " - no disk name";
    std::fprintf(out, "<text x=\"%d\" y=\"%d\" %s font-size=\"%d\" font-weight=\"bold\">%s</text>\n", TITLE_X, TITLE_Y,
                 FONT, TITLE_SIZE, escaped(title).c_str());

    for (int t = 1; t <= rings; ++t) {
        const TrackReport& tr = report.track[static_cast<std::size_t>(t)];
        // With 35 rings, track 1 spans radii 370 to 362 and track 35 spans 98 to 90, which meets
        // the hub.
        const double outer = MAP_OUTER_RADIUS - ring_width * (t - 1);
        const double inner = outer - ring_width;
        // The count comes from the track number, not from the report, so a track that is absent or
        // not decoded is still cut into its usual slices.
        const int sectors = gcr::sectors_of_track(t);
        std::fprintf(out, "<g id=\"track-%d\">\n", t);
        // Each slice ends at the angle computed the same way as the next one's start, so
        // neighbours share an edge. For 21 sectors, sector 0 runs from 0 to about 17.14 degrees.
        for (int s = 0; s < sectors; ++s)
            write_sector(out, outer, inner, FULL_TURN_DEGREES * s / sectors, FULL_TURN_DEGREES * (s + 1) / sectors,
                         swatch_of(tr, s, words), t, s);
        std::fputs("</g>\n", out);
    }
    std::fprintf(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\"/>\n", MAP_CENTER_X, MAP_CENTER_Y,
                 MAP_HUB_RADIUS, HUB);
    std::fprintf(out, "<text x=\"%.2f\" y=\"%.2f\" %s font-size=\"%d\" text-anchor=\"middle\">%d of %d good</text>\n",
                 MAP_CENTER_X, MAP_CENTER_Y, FONT, LEGEND_SIZE, report.good_sectors, report.total_sectors);

    const auto shown = legend(words);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Rows are 28 units apart: the first box is at y 90, the tenth at 342.
        const int y = LEGEND_Y + static_cast<int>(i) * LEGEND_STEP;
        std::fprintf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"#000000\"/>\n",
                     LEGEND_X, y, LEGEND_BOX, LEGEND_BOX, shown[i].colour);
        // An SVG text's y is its baseline; 4 units above the box's lower edge sets the words
        // roughly level with the box.
        std::fprintf(out, "<text x=\"%d\" y=\"%d\" %s font-size=\"%d\">%s</text>\n",
                     LEGEND_X + LEGEND_BOX + LEGEND_TEXT_GAP, y + LEGEND_BOX - 4, FONT, LEGEND_SIZE, shown[i].label);
    }
    std::fputs("</svg>\n", out);
}

} // namespace dumpreport
