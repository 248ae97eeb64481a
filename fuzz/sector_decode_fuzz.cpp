// decode_sector on arbitrary cycles with arbitrary track, sector and disk ID,
// and read_disk_id on arbitrary blocks. The code is always one of the
// defined values, the sector buffer is in the state that the code promises,
// the one message is the only output, no read leaves the cycle, and code,
// buffer and message are those of the plain reference decoder.
//
// Input: track (signed byte), sector (signed byte), the two ID bytes, then
// the cycle (at most one track block).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "fixture.hpp"
#include "gcr/sector.hpp"
#include "literal_cycle.hpp"

namespace {

constexpr std::uint8_t CANARY = 0xA5;

// Runs a decoder with its message caught in a string.
template <typename Decode>
SectorErrorCode decode_with_message(Decode decode, std::string& message)
{
    char* text = nullptr;
    std::size_t text_size = 0;
    std::FILE* messages = open_memstream(&text, &text_size);
    if (messages == nullptr)
        std::abort();
    const SectorErrorCode code = decode(messages);
    std::fclose(messages);
    message.assign(text, text_size);
    std::free(text);
    return code;
}

bool is_defined(SectorErrorCode code)
{
    switch (code) {
    case SectorErrorCode::track_out_of_range:
    case SectorErrorCode::sector_ok:
    case SectorErrorCode::header_not_found:
    case SectorErrorCode::no_sync:
    case SectorErrorCode::data_not_found:
    case SectorErrorCode::data_checksum_error:
    case SectorErrorCode::header_checksum_error:
    case SectorErrorCode::id_mismatch:
        return true;
    }
    return false;
}

bool sound(const SectorBuffer& b)
{
    std::uint8_t x = 0;
    for (std::size_t i = 1; i <= DATA_CHECKSUM; ++i)
        x ^= b[i];
    return x == 0;
}

// A data block cut short by the end of the work buffer (or never begun):
// fewer than all groups from byte 0 on, then the blank data block's bytes.
bool blank_behind_some_group(const SectorBuffer& b)
{
    for (std::size_t groups = 0; groups < DATA_GROUPS; ++groups)
        if (std::equal(b.begin() + static_cast<std::ptrdiff_t>(4 * groups), b.end(),
                       blank_data_block.begin() + static_cast<std::ptrdiff_t>(4 * groups)))
            return true;
    return false;
}

void check_message(const std::string& text, SectorErrorCode code)
{
    if (text.empty())
        return;
    fuzz::check(code == SectorErrorCode::no_sync, "a message with a code other than no_sync");
    int distance = 0;
    char newline = 0;
    fuzz::check(std::sscanf(text.c_str(), "no sync for %d%c", &distance, &newline) == 2 && newline == '\n',
                "a message other than the no-sync line");
    fuzz::check(distance > MAX_SYNC_GAP && distance <= static_cast<int>(2 * TRACK_BLOCK_SIZE),
                "no-sync distance out of range");
    fuzz::check(text == "no sync for " + std::to_string(distance) + "\n", "no-sync line not byte-exact");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader in{data, size};
    const int track = static_cast<std::int8_t>(in.byte());
    const int sector = static_cast<std::int8_t>(in.byte());
    DiskId id{};
    id[0] = in.byte();
    id[1] = in.byte();
    const std::size_t n = std::min(in.size, TRACK_BLOCK_SIZE);
    // The cycle alone on the heap: a read before or after it is seen.
    std::vector<std::uint8_t> cycle(in.data, in.data + n);
    const std::uint8_t* const cycle_start = cycle.data();

    SectorBuffer buffer;
    buffer.fill(CANARY);
    std::string message;
    const SectorErrorCode code = decode_with_message(
        [&](std::FILE* messages) {
            return fixture::decode_cycle(cycle_start, cycle_start + n, buffer, track, sector, id, messages);
        },
        message);

    SectorBuffer reference;
    reference.fill(CANARY);
    std::string reference_message;
    const SectorErrorCode reference_code = decode_with_message(
        [&](std::FILE* messages) {
            return literal::decode_sector(cycle_start, cycle_start + n, reference.data(), track, sector, id, messages);
        },
        reference_message);
    fuzz::check(code == reference_code, "code differs from the reference decoder's");
    fuzz::check(buffer == reference, "sector buffer differs from the reference decoder's");
    fuzz::check(message == reference_message, "message differs from the reference decoder's");

    fuzz::check(is_defined(code), "undefined code");
    check_message(message, code);
    fuzz::check((code == SectorErrorCode::track_out_of_range) == (track > HIGHEST_DECODED_TRACK),
                "track_out_of_range does not match the track");
    switch (code) {
    case SectorErrorCode::track_out_of_range:
        for (const auto byte : buffer)
            fuzz::check(byte == CANARY, "buffer touched for a track out of range");
        break;
    case SectorErrorCode::no_sync:
        fuzz::check(buffer == blank_data_block, "no_sync without the blank data block");
        break;
    case SectorErrorCode::sector_ok:
        fuzz::check(buffer[0] == DATA_BLOCK_MARKER && sound(buffer), "sector_ok with an unsound data block");
        break;
    case SectorErrorCode::data_checksum_error:
        fuzz::check(buffer[0] == DATA_BLOCK_MARKER && !sound(buffer), "data_checksum_error with a sound block");
        break;
    case SectorErrorCode::data_not_found:
        fuzz::check(buffer[0] != DATA_BLOCK_MARKER || blank_behind_some_group(buffer),
                    "data_not_found with a marked block that was decoded whole");
        break;
    case SectorErrorCode::header_not_found:
    case SectorErrorCode::header_checksum_error:
    case SectorErrorCode::id_mismatch:
        break;
    }

    // The same bytes, repeated through a block, as a block of track 18.
    const auto block = fuzz::tiled_block(cycle.data(), n);
    DiskId found = {0x5A, 0xA5};
    const int result = read_disk_id(*block, found);
    fuzz::check(result == 0 || result == 1, "read_disk_id result neither 0 nor 1");
    if (result == 0)
        fuzz::check(found[0] == 0x5A && found[1] == 0xA5, "read_disk_id changed the ID without finding one");
    return 0;
}
