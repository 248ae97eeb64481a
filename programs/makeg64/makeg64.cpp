// makeg64: the banner, the naming of the image, and the conversion: the
// G64 header and tables, then for each track 1 to 42 the revolution that
// the library cuts out of the track's block, cropped to the record, or a
// filler where there is none.
#include "makeg64.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <new>

#include "gcr/g64_format.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"
#include "makeg64-internal.hpp"
#include "support/conversion.hpp"
#include "support/version.hpp"

namespace makeg64 {
namespace {

constexpr const char* TITLE = "\nmakeg64 - converts a VAK type disk dump into a standard G64 disk image.\n"
                              "Written by the makeg64 and maked64 developers.\n";
// Each refusal of the arguments says what is wrong, then gives the usage.
constexpr const char* WRONG_COUNT = "Wrong number of arguments.\n";
constexpr const char* EMPTY_NAME = "Empty image name.\n";
constexpr const char* USAGE = "Usage: makeg64 data [g64image]\n\n";
constexpr std::string_view IMAGE_EXTENSION = ".G64";
constexpr support::DumpNames DUMP_NAMES = {"orka"};
constexpr support::ImageNames IMAGE_NAMES = {"G64"};

constexpr std::uint8_t FILLER_BYTE = 0x55;
constexpr std::uint8_t EMPTY_BYTE = 0xFF;

// A track record: 16-bit length, then the data area. The area is large
// enough for the longest revolution that extract_track_cycle can deliver;
// only the first G64_MAX_TRACK_SIZE bytes of it reach the image.
struct TrackRecord {
    std::array<std::uint8_t, gcr::G64_LENGTH_SIZE + gcr::MAX_CYCLE_LENGTH> bytes{};
    std::span<std::uint8_t, gcr::MAX_CYCLE_LENGTH> area()
    {
        return std::span(bytes).subspan<gcr::G64_LENGTH_SIZE, gcr::MAX_CYCLE_LENGTH>();
    }
};

// An unformatted track as the drive would see it: one 0xFF, then gap bytes
// for the rest of a revolution of the track's standard zone.
std::size_t make_filler(TrackRecord& record, int track)
{
    const auto capacity = static_cast<std::size_t>(gcr::track_capacity(track));
    auto area = record.area();
    std::fill_n(area.begin(), capacity, FILLER_BYTE);
    area[0] = EMPTY_BYTE;
    return capacity;
}

// Writes the 42 track records; false (after its message) when one fails.
bool write_tracks(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err)
{
    TrackRecord record;
    rawdump::TrackWalk walk;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        auto area = record.area();
        std::fill_n(area.begin(), gcr::G64_MAX_TRACK_SIZE, EMPTY_BYTE);
        std::size_t length = 0;
        const rawdump::TrackRead read = rawdump::read_track_block(dump, walk, t);
        std::fprintf(out, "\nTrack: %2d ", t);
        if (!read.bytes) {
            length = make_filler(record, t);
        } else {
            const unsigned n = gcr::extract_track_cycle(area, *read.bytes);
            std::fprintf(out, "- track length:  %d", static_cast<int>(n));
            if (n == 0) {
                length = make_filler(record, t);
            } else if (n > gcr::G64_MAX_TRACK_SIZE) {
                std::fprintf(out, "  Warning: track too long, cropping to %d!", static_cast<int>(gcr::G64_MAX_TRACK_SIZE));
                length = gcr::G64_MAX_TRACK_SIZE;
            } else {
                length = n;
            }
        }
        record.bytes[0] = static_cast<std::uint8_t>(length & 0xFF);
        record.bytes[1] = static_cast<std::uint8_t>(length >> 8);
        if (!image.write(std::span(record.bytes).first(gcr::G64_TRACK_RECORD_SIZE))) {
            std::fputs("Cannot write track data.\n", err);
            return false;
        }
    }
    return true;
}

support::Outcome refuse_arguments(const char* what, std::FILE* err)
{
    std::fputs(what, err);
    std::fputs(USAGE, err);
    return support::Outcome::refused;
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

std::string derive_image_name(const std::string& dump_name, const std::optional<std::string>& given)
{
    assert(!given || !given->empty());
    if (!given)
        return replace_extension(dump_name, IMAGE_EXTENSION);
    if (given->back() != '/')
        return replace_extension(*given, IMAGE_EXTENSION);
    const std::size_t slash = dump_name.rfind('/');
    const std::string dump_file = slash == std::string::npos ? dump_name : dump_name.substr(slash + 1);
    return *given + replace_extension(dump_file, IMAGE_EXTENSION);
}

int write_le32_array(support::ImageSink& image, std::span<const std::uint32_t> values)
{
    // A buffer that cannot be had is a table that cannot be written.
    const std::size_t size = values.size() * gcr::G64_ENTRY_SIZE;
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (!buffer)
        return -1;
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t b = 0; b < gcr::G64_ENTRY_SIZE; ++b)
            buffer[gcr::G64_ENTRY_SIZE * i + b] = static_cast<std::uint8_t>(values[i] >> (8 * b));
    return image.write(std::span<const std::uint8_t>(buffer.get(), size)) ? 0 : -1;
}

support::Outcome convert(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err)
{
    std::array<std::uint8_t, gcr::G64_HEADER_SIZE> g64_header{};
    std::copy(gcr::G64_SIGNATURE.begin(), gcr::G64_SIGNATURE.end(), g64_header.begin());
    g64_header[gcr::G64_VERSION_AT] = gcr::G64_VERSION;
    g64_header[gcr::G64_SLOTS_AT] = static_cast<std::uint8_t>(gcr::G64_TRACK_SLOTS);
    g64_header[gcr::G64_MAX_TRACK_SIZE_AT] = static_cast<std::uint8_t>(gcr::G64_MAX_TRACK_SIZE & 0xFF);
    g64_header[gcr::G64_MAX_TRACK_SIZE_AT + 1] = static_cast<std::uint8_t>(gcr::G64_MAX_TRACK_SIZE >> 8);
    if (!image.write(g64_header)) {
        std::fputs("Cannot write G64 header.\n", err);
        return support::Outcome::failed;
    }

    // Slot 2(t-1) is full track t; the odd slots, the half tracks between,
    // stay empty. Offsets do not depend on the tracks' lengths.
    std::array<std::uint32_t, gcr::G64_TRACK_SLOTS> offsets{};
    std::array<std::uint32_t, gcr::G64_TRACK_SLOTS> speeds{};
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        const std::size_t slot = gcr::g64_slot_of_track(t);
        offsets[slot] = static_cast<std::uint32_t>(gcr::G64_FIRST_TRACK_OFFSET +
                                                   gcr::G64_TRACK_RECORD_SIZE * static_cast<std::size_t>(t - 1));
        // The density byte of track-table pair t - 1, by position, whatever
        // block the walk then takes for the track.
        speeds[slot] = static_cast<std::uint32_t>(rawdump::track_pair(dump, static_cast<std::size_t>(t - 1)).zone());
    }
    if (write_le32_array(image, offsets) < 0) {
        std::fputs("Cannot write track header.\n", err);
        return support::Outcome::failed;
    }
    if (write_le32_array(image, speeds) < 0) {
        std::fputs("Cannot write speed header.\n", err);
        return support::Outcome::failed;
    }
    return write_tracks(dump, image, out, err) ? support::Outcome::converted : support::Outcome::failed;
}

support::Outcome run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    std::fprintf(out, "%sVersion %s\n\n", TITLE, support::VERSION);
    if (args.size() != 1 && args.size() != 2)
        return refuse_arguments(WRONG_COUNT, err);
    // An empty name would become the hidden file ".G64" of the current folder.
    if (args.size() == 2 && args[1].empty())
        return refuse_arguments(EMPTY_NAME, err);
    const std::string& dump_name = args[0];
    const std::string image_name =
        derive_image_name(dump_name, args.size() == 2 ? std::optional<std::string>(args[1]) : std::nullopt);

    return support::convert_files(dump_name, image_name, DUMP_NAMES, IMAGE_NAMES, convert, out, err);
}

} // namespace makeg64
