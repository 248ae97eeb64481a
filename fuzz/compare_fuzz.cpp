// The comparison of two revolutions on arbitrary bytes: a revolution is
// equal to any rotation of itself, the outcome is the same both ways, the
// byte count is 0 exactly when the revolutions are equal and never more
// than the longer one, and nothing reads outside either revolution.
//
// Input: the length of the first revolution and a rotation (two 16-bit
// words), then the bytes: the first revolution, the second after it, each
// at most one track block.
#include <algorithm>
#include <vector>

#include "fuzz_input.hpp"
#include "gcr/compare.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader in{data, size};
    const std::size_t first_length = in.word();
    const std::size_t rotation = in.word();
    const std::size_t first = std::min({first_length, in.size, TRACK_BLOCK_SIZE});
    // Exact-size copies, so that a read past either end is a sanitizer error.
    const std::vector<std::uint8_t> a(in.data, in.data + first);
    const std::vector<std::uint8_t> b(in.data + first, in.data + first + std::min(in.size - first, TRACK_BLOCK_SIZE));

    const RevolutionComparison ab = compare_revolutions(a, b), ba = compare_revolutions(b, a);
    fuzz::check(ab.equal == ba.equal && ab.differing_bytes == ba.differing_bytes, "comparison depends on the order");
    fuzz::check(ab.equal == (ab.differing_bytes == 0), "equal and a count of 0 disagree");
    fuzz::check(ab.differing_bytes <= std::max(a.size(), b.size()), "more bytes differ than the longer one holds");
    fuzz::check(ab.equal || aligned_differences(a, b) == ab.differing_bytes, "count is not the aligned one");

    if (!a.empty()) {
        std::vector<std::uint8_t> r(a.size());
        std::rotate_copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(rotation % a.size()), a.end(), r.begin());
        fuzz::check(is_rotation(a, r) && is_rotation(r, a), "a rotation is not found");
        fuzz::check(compare_revolutions(a, r).equal, "a rotation does not compare equal");
    }
    return 0;
}
