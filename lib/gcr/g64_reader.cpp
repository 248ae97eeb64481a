// The G64 reader: little-endian fields read only where the file has them,
// and each slot's record tested against the file's bounds in the order
// the record is laid out (offset, length field, revolution).
#include "gcr/g64_reader.hpp"

#include <algorithm>
#include <cassert>

namespace gcr {
namespace {

// Parses a G64 file held in memory into a G64Image. read_g64 takes the header fields, makes the
// slot list only once both tables are known to fit, and hands each slot to read_record, which sets
// its status and, for a usable record, a view of its revolution. The views point into the caller's
// bytes. le32 and le16 test no bounds themselves, so their callers must do so first. The remaining
// functions answer questions about the finished image.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::size_t le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::size_t>(b[at]) | static_cast<std::size_t>(b[at + 1]) << 8;
}

void read_record(const G64Image& image, G64Slot& slot)
{
    const std::size_t size = image.bytes.size();
    const std::size_t offset = slot.offset;
    // The order of the tests matters: each one makes the arithmetic or the read of a later one
    // valid.
    if (offset == 0) {
        slot.status = G64SlotStatus::empty;
        return;
    }
    if (offset >= size) {
        slot.status = G64SlotStatus::offset_outside_file;
        return;
    }
    // With 84 slots the tables end at 12 + 2 * 336 = 684, so offset 683 is refused and 684 is the
    // first accepted.
    if (offset < image.tables_end) {
        slot.status = G64SlotStatus::offset_into_tables;
        return;
    }
    // The offset is below size here, so the unsigned subtraction cannot wrap.
    if (size - offset < G64_LENGTH_SIZE) {
        slot.status = G64SlotStatus::length_past_end;
        return;
    }
    // The length is stored before it is judged, so that a finding can quote a refused one.
    slot.length = le16(image.bytes, offset);
    if (slot.length == 0)
        slot.status = G64SlotStatus::length_zero;
    else if (slot.length > image.max_track_size)
        slot.status = G64SlotStatus::length_above_maximum;
    else if (size - offset - G64_LENGTH_SIZE < slot.length)
        slot.status = G64SlotStatus::record_past_end;
    else {
        slot.status = G64SlotStatus::present;
        slot.revolution = image.bytes.subspan(offset + G64_LENGTH_SIZE, slot.length);
    }
}

} // namespace

const char* g64_slot_status_text(G64SlotStatus status)
{
    switch (status) {
    case G64SlotStatus::present: return "present";
    case G64SlotStatus::empty: return "empty slot";
    case G64SlotStatus::offset_outside_file: return "offset outside the file";
    case G64SlotStatus::offset_into_tables: return "offset into the header or tables";
    case G64SlotStatus::length_past_end: return "length past the end of the file";
    case G64SlotStatus::length_zero: return "length 0";
    case G64SlotStatus::length_above_maximum: return "length above the header's maximum";
    case G64SlotStatus::record_past_end: return "record past the end of the file";
    }
    return "unknown";
}

bool has_g64_signature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= G64_SIGNATURE_SIZE && std::equal(G64_SIGNATURE.begin(), G64_SIGNATURE.end(), bytes.begin());
}

G64Image read_g64(std::span<const std::uint8_t> bytes)
{
    G64Image image;
    image.bytes = bytes;
    // The header status is still its default, short_header.
    if (bytes.size() < G64_HEADER_SIZE)
        return image;
    image.signature = has_g64_signature(bytes);
    image.version = bytes[G64_VERSION_AT];
    image.slot_count = bytes[G64_SLOTS_AT];
    image.max_track_size = le16(bytes, G64_MAX_TRACK_SIZE_AT);
    // The count comes from one byte, so tables_end is at most 12 + 2 * 1020 = 2052.
    const std::size_t table = image.slot_count * G64_ENTRY_SIZE;
    image.tables_end = G64_HEADER_SIZE + 2 * table;
    // The fields read so far stay set, so the checks can state how many bytes the tables need.
    if (bytes.size() < image.tables_end) {
        image.header = G64HeaderStatus::tables_past_end;
        return image;
    }
    image.header = G64HeaderStatus::ok;
    image.slots.resize(image.slot_count);
    for (std::size_t k = 0; k < image.slot_count; ++k) {
        G64Slot& slot = image.slots[k];
        slot.offset = le32(bytes, G64_HEADER_SIZE + k * G64_ENTRY_SIZE);
        slot.speed = le32(bytes, G64_HEADER_SIZE + table + k * G64_ENTRY_SIZE);
        read_record(image, slot);
    }
    return image;
}

G64SpeedStatus g64_speed_status(const G64Image& image, const G64Slot& slot)
{
    if (slot.speed <= G64_HIGHEST_ZONE_ENTRY)
        return G64SpeedStatus::zone;
    // In a file of 1000 bytes with 84 slots, entries 684 to 999 count as speed blocks; 4 to 683
    // and 1000 upward are bad.
    return slot.speed >= image.tables_end && slot.speed < image.bytes.size() ? G64SpeedStatus::speed_block
                                                                            : G64SpeedStatus::bad_speed_block;
}

const G64Slot* g64_track_slot(const G64Image& image, int track)
{
    assert(track >= FIRST_TRACK);
    const std::size_t slot = g64_slot_of_track(track);
    // An image of 70 slots ends at slot 69, so track 36, which is slot 70, gives null.
    return slot < image.slots.size() ? &image.slots[slot] : nullptr;
}

bool g64_decodable(const G64Slot& slot)
{
    return slot.status == G64SlotStatus::present && slot.length <= TRACK_BLOCK_SIZE;
}

} // namespace gcr
