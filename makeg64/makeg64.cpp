#include "makeg64/makeg64.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "dump/dump.hpp"
#include "dump/files.hpp"
#include "gcr/sync.hpp"

namespace makeg64 {
namespace {

constexpr const char* BANNER =
    "\nmakeg64 - converts a VAK type disk dump into a standard G64 disk image.\n"
    "Written by the makeg64 and maked64 developers.\n"
    "Version 0.35\n\n";
constexpr const char* USAGE = "Wrong number of arguments.\nUsage: makeg64 data [g64image]\n\n";
constexpr std::string_view IMAGE_EXTENSION = ".G64";
constexpr ConversionNames NAMES = {"orka", "G64"};

constexpr char G64_SIGNATURE[] = "GCR-1541";
constexpr std::uint8_t G64_VERSION = 0;

constexpr std::uint8_t FILLER_BYTE = 0x55;
constexpr std::uint8_t EMPTY_BYTE = 0xFF;

// A track record: 16-bit length, then the data area. The area is large
// enough for the longest revolution that extract_track_cycle can deliver;
// only the first G64_MAX_TRACK_SIZE bytes of it reach the image.
struct TrackRecord {
    std::array<std::uint8_t, 2 + MAX_CYCLE_LENGTH> bytes{};
    std::span<std::uint8_t, MAX_CYCLE_LENGTH> area() { return std::span(bytes).subspan<2, MAX_CYCLE_LENGTH>(); }
};

// An unformatted track as the drive would see it: one 0xFF, then gap bytes
// for the rest of a revolution of the track's zone.
std::size_t make_filler(TrackRecord& record, int track)
{
    const auto capacity = static_cast<std::size_t>(zone_capacity[speed_zone_of_track[track - 1]]);
    auto area = record.area();
    std::fill_n(area.begin(), capacity, FILLER_BYTE);
    area[0] = EMPTY_BYTE;
    return capacity;
}

// Writes the 42 track records; false (after its message) when one fails.
bool write_tracks(ConversionFiles& files, const DumpHeader& header, std::FILE* out, std::FILE* err)
{
    TrackBlock block{};
    TrackRecord record;
    TrackWalk walk;
    for (int t = 1; t <= G64_TRACKS; ++t) {
        auto area = record.area();
        std::fill_n(area.begin(), G64_MAX_TRACK_SIZE, EMPTY_BYTE);
        std::size_t length = 0;
        const bool read = read_track_block(files.dump, header, walk, t, block);
        std::fprintf(out, "\nTrack: %2d ", t);
        if (!read) {
            length = make_filler(record, t);
        } else {
            const unsigned n = extract_track_cycle(area, block);
            std::fprintf(out, "- track length:  %d", static_cast<int>(n));
            if (n == 0) {
                length = make_filler(record, t);
            } else if (n > G64_MAX_TRACK_SIZE) {
                std::fprintf(out, "  Warning: track too long, cropping to %d!", static_cast<int>(G64_MAX_TRACK_SIZE));
                length = G64_MAX_TRACK_SIZE;
            } else {
                length = n;
            }
        }
        record.bytes[0] = static_cast<std::uint8_t>(length & 0xFF);
        record.bytes[1] = static_cast<std::uint8_t>(length >> 8);
        if (std::fwrite(record.bytes.data(), G64_TRACK_RECORD_SIZE, 1, files.image) != 1) {
            std::fputs("Cannot write track data.\n", err);
            return false;
        }
    }
    return true;
}

} // namespace

std::string replace_extension(const std::string& name, std::string_view extension)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    // A leading '.' names a hidden file; it is no extension.
    const std::size_t dot = name.find('.', component + 1);
    std::string result = name.substr(0, dot);
    result += extension;
    return result;
}

int write_le32_array(std::FILE* stream, std::span<const std::uint32_t> values)
{
    // A buffer that cannot be had is a table that cannot be written.
    const std::size_t size = values.size() * 4;
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (!buffer)
        return -1;
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b)
            buffer[4 * i + b] = static_cast<std::uint8_t>(values[i] >> (8 * b));
    return std::fwrite(buffer.get(), size, 1, stream) == 1 ? 0 : -1;
}

void run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    std::fputs(BANNER, out);
    if (args.size() != 1 && args.size() != 2) {
        std::fputs(USAGE, err);
        return;
    }
    const std::string dump_name = args[0];
    const std::string image_name = replace_extension(args.size() == 2 ? args[1] : args[0], IMAGE_EXTENSION);

    DumpHeader header{};
    ConversionFiles files;
    if (!open_conversion_files(dump_name, image_name, NAMES, header, files, err))
        return;

    std::array<std::uint8_t, G64_HEADER_SIZE> g64_header{};
    std::memcpy(g64_header.data(), G64_SIGNATURE, std::strlen(G64_SIGNATURE));
    g64_header[8] = G64_VERSION;
    g64_header[9] = static_cast<std::uint8_t>(G64_TRACK_SLOTS);
    g64_header[10] = static_cast<std::uint8_t>(G64_MAX_TRACK_SIZE & 0xFF);
    g64_header[11] = static_cast<std::uint8_t>(G64_MAX_TRACK_SIZE >> 8);
    if (std::fwrite(g64_header.data(), g64_header.size(), 1, files.image) != 1) {
        std::fputs("Cannot write G64 header.\n", err);
        close_after_failure(files);
        return;
    }

    // Slot 2(t-1) is full track t; the odd slots, the half tracks between,
    // stay empty. Offsets do not depend on the tracks' lengths.
    std::array<std::uint32_t, G64_TRACK_SLOTS> offsets{};
    std::array<std::uint32_t, G64_TRACK_SLOTS> speeds{};
    for (int t = 1; t <= G64_TRACKS; ++t) {
        const auto slot = static_cast<std::size_t>(2 * (t - 1));
        offsets[slot] = static_cast<std::uint32_t>(G64_FIRST_TRACK_OFFSET + G64_TRACK_RECORD_SIZE * (t - 1));
        // The density byte of track-table pair t-1, by position.
        speeds[slot] = header[TRACK_TABLE_OFFSET + 1 + TRACK_TABLE_PAIR_SIZE * (t - 1)] & DENSITY_ZONE_MASK;
    }
    if (write_le32_array(files.image, offsets) < 0) {
        std::fputs("Cannot write track header.\n", err);
        close_after_failure(files);
        return;
    }
    if (write_le32_array(files.image, speeds) < 0) {
        std::fputs("Cannot write speed header.\n", err);
        close_after_failure(files);
        return;
    }

    if (!write_tracks(files, header, out, err)) {
        close_after_failure(files);
        return;
    }
    close_after_success(files, image_name, NAMES, err);
}

} // namespace makeg64
