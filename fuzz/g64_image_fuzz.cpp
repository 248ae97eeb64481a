// The G64 reader, the checks (which decode the disk) and the track fingerprints
// on any file. No read leaves the input (which lies alone on the heap, so
// the address sanitizer sees one), every present record lies inside the
// file past the tables with a length from 1 to the header's maximum, the
// statuses agree with the fields they come from, a check is refused
// exactly when the reader met a fault that readers refuse, and the least
// rotation is the least one.
//
// Input: the whole G64 file.
#include <algorithm>
#include <memory>
#include <vector>

#include "catalogue/fingerprint.hpp"
#include "fuzz_input.hpp"
#include "gcr/g64_check.hpp"
#include "gcr/g64_disk.hpp"
#include "gcr/g64_reader.hpp"
#include "gcr/revolution.hpp"

namespace {

bool refused_slot(const G64Image& image, const G64Slot& slot)
{
    return (slot.status != G64SlotStatus::present && slot.status != G64SlotStatus::empty) ||
           g64_speed_status(image, slot) == G64SpeedStatus::bad_speed_block;
}

void check_slots(const G64Image& image, const std::uint8_t* data, std::size_t size)
{
    fuzz::check(image.slots.size() == (image.header == G64HeaderStatus::ok ? image.slot_count : 0),
                "slot count differs from the header's");
    for (const G64Slot& slot : image.slots) {
        const bool present = slot.status == G64SlotStatus::present;
        fuzz::check(present == !slot.revolution.empty(), "a revolution without a present record");
        fuzz::check((slot.status == G64SlotStatus::empty) == (slot.offset == 0), "empty status without offset 0");
        if (!present)
            continue;
        fuzz::check(slot.revolution.data() >= data + image.tables_end + G64_LENGTH_SIZE, "record inside the tables");
        fuzz::check(slot.revolution.data() + slot.revolution.size() <= data + size, "record past the file's end");
        fuzz::check(slot.length >= 1 && slot.length <= image.max_track_size && slot.length == slot.revolution.size(),
                    "present length out of range");
        fuzz::check(slot.revolution.data() == data + slot.offset + G64_LENGTH_SIZE, "record not at its offset");
    }
}

void check_least_rotation(std::span<const std::uint8_t> r)
{
    const std::size_t n = r.size(), least = least_rotation(r);
    fuzz::check(n == 0 ? least == 0 : least < n, "least rotation out of range");
    // Against every rotation of a short revolution, wholly; against some of
    // a long one, on their first bytes.
    const std::size_t step = n <= 64 ? 1 : n / 7;
    const std::size_t compared = n <= 64 ? n : std::min<std::size_t>(n, 256);
    auto at = [&](std::size_t start, std::size_t i) { return r[(start + i) % n]; };
    for (std::size_t s = 0; s < n; s += step)
        for (std::size_t i = 0; i < compared; ++i) {
            if (at(least, i) < at(s, i))
                break;
            fuzz::check(at(least, i) == at(s, i), "a rotation smaller than the least one");
            fuzz::check(s >= least || i + 1 < n, "an equal rotation before the least one");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    std::copy_n(data, size, copy.get());
    const std::span<const std::uint8_t> bytes(copy.get(), size);

    const G64Image image = read_g64(bytes);
    fuzz::check(image.signature == has_g64_signature(bytes), "signature read two ways");
    check_slots(image, copy.get(), size);

    const Findings findings = check_g64(image);
    bool refusal = image.header != G64HeaderStatus::ok || !image.signature || image.version != G64_VERSION ||
                   image.slot_count < 1 || image.slot_count > G64_MAX_SLOTS;
    for (const G64Slot& slot : image.slots)
        refusal = refusal || refused_slot(image, slot);
    const bool refused = std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.refused; });
    fuzz::check(refused == refusal, "refused findings differ from the reader's faults");
    for (const Finding& f : findings)
        fuzz::check(!f.rule.empty() && !f.where.empty(), "a finding without its rule or place");

    const FullTrackRevolutions revolutions = g64_full_track_revolutions(image);
    const catalogue::TrackDigests digests = catalogue::track_digests(revolutions);
    for (std::size_t i = 0; i < revolutions.size(); ++i) {
        if (!revolutions[i])
            continue;
        fuzz::check(digests.track[i].has_value() == holds_sync_mark(*revolutions[i]), "a digest for a filler");
        check_least_rotation(*revolutions[i]);
    }
    return 0;
}
