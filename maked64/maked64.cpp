/*
 * Converts a disk dump into a D64 image, sector by sector. run opens both files, has read_id take
 * the disk ID from track 18, moves the dump back to its first block and lets write_sectors decode
 * the tracks in order. The ID has to come first because every decode_sector call takes it. One
 * TrackBlock serves both steps, each read overwriting the last. Once the files are open, a failed
 * step has printed its message and run ends through close_after_failure.
 */
#include "maked64/maked64.hpp"

#include "dump/dump.hpp"
#include "dump/files.hpp"
#include "gcr/sector.hpp"
#include "gcr/sync.hpp"

namespace maked64 {
namespace {

constexpr const char* BANNER =
    "\nmaked64 - converts a VAK type disk dump into a standard D64 disk image.\n"
    "Written by the makeg64 and maked64 developers.\n"
    "Version 0.35\n\n";
constexpr const char* USAGE = "Usage: maked64 data [d64image]\n\n";
constexpr std::string_view IMAGE_EXTENSION = ".d64";
constexpr ConversionNames NAMES = {"VAK", "D64"};
constexpr const char* READ_TRACK_FAILED = "Cannot read track from G64 image.\n";

// Reads the disk ID from the block of track 18; false after its message.
bool read_id(ConversionFiles& files, const DumpHeader& header, TrackBlock& block, DiskId& id, std::FILE* err)
{
    seek_track18_block(files.dump, header);
    if (std::fread(block.data(), 1, block.size(), files.dump) != block.size()) {
        std::fputs(READ_TRACK_FAILED, err);
        return false;
    }
    if (read_disk_id(block, id) == 0) {
        std::fputs("Cannot find directory sector.\n", err);
        return false;
    }
    return true;
}

// Decodes and writes tracks 1 to 35 and the error bytes; false after its
// message when a block cannot be read or a write fails.
bool write_sectors(ConversionFiles& files, const DumpHeader& header, TrackBlock& block, const DiskId& id, std::FILE* out,
                   std::FILE* err)
{
    // One code per sector in image order; record runs on across tracks, so track 2's first entry
    // follows track 1's last.
    std::array<std::uint8_t, D64_SECTORS> errors{};
    bool any_error = false;
    std::size_t record = 0;
    SectorBuffer sector_buffer{};
    TrackWalk walk;
    for (int t = 1; t <= D64_TRACKS; ++t) {
        if (!read_track_block(files.dump, header, walk, t, block)) {
            std::fputs(READ_TRACK_FAILED, err);
            return false;
        }
        std::fprintf(out, "\nTrack: %2d - Sector: ", t);
        const std::uint8_t* cycle_start = block.data();
        const std::uint8_t* cycle_end = nullptr;
        // When no revolution is found, cycle_end is set equal to cycle_start, so the sectors of
        // that track are decoded from an empty range.
        measure_track_cycle(cycle_start, cycle_end);
        for (int s = 0; s < sectors_per_track[t]; ++s) {
            std::fprintf(out, "%d", s);
            const auto code = static_cast<std::uint8_t>(
                static_cast<int>(decode_sector(cycle_start, cycle_end, sector_buffer, t, s, id, out)));
            errors[record] = code;
            if (code == static_cast<std::uint8_t>(SectorErrorCode::sector_ok)) {
                std::fputs(" ", out);
            } else {
                any_error = true;
                std::fprintf(out, "%d", code);
            }
            // Written whatever the code, so a sector that failed to decode still takes its place
            // and later ones keep their offsets. The output starts at index 1 of the buffer,
            // leaving out its first byte.
            if (std::fwrite(&sector_buffer[1], D64_SECTOR_SIZE, 1, files.image) != 1) {
                std::fputs("Cannot write sector data.\n", err);
                return false;
            }
            ++record;
        }
    }
    // The error bytes follow the last sector only when some sector failed; otherwise the image
    // ends with the sector data.
    if (any_error && std::fwrite(errors.data(), errors.size(), 1, files.image) != 1) {
        std::fputs("Cannot write error information.\n", err);
        return false;
    }
    return true;
}

} // namespace

std::string derive_image_name(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A '.' before the final component, or the component's leading '.' of a
    // hidden file, is no extension.
    const bool has_extension = dot != std::string::npos && dot > component;
    return name.substr(0, has_extension ? dot : name.size()) + std::string(IMAGE_EXTENSION);
}

void run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    std::fputs(BANNER, out);
    if (args.size() != 1 && args.size() != 2) {
        std::fputs(USAGE, err);
        return;
    }
    const std::string dump_name = args[0];
    const std::string image_name = args.size() == 2 ? args[1] : derive_image_name(args[0]);

    DumpHeader header{};
    ConversionFiles files;
    if (!open_conversion_files(dump_name, image_name, NAMES, header, files, err))
        return;

    TrackBlock block{};
    DiskId id{};
    if (!read_id(files, header, block, id, err)) {
        close_after_failure(files);
        return;
    }
    std::fprintf(out, "ID: %2x %2x\n", id[0], id[1]);
    // read_id left the dump behind track 18's block, while write_sectors starts with track 1.
    seek_first_block(files.dump);

    if (!write_sectors(files, header, block, id, out, err)) {
        close_after_failure(files);
        return;
    }
    close_after_success(files, image_name, NAMES, err);
}

} // namespace maked64
