// UTF-8 decoding of one character at a time, as strict as RFC 3629: a lead
// byte tells the sequence's length, each byte after it must be a
// continuation byte, and the value must need that length, lie outside the
// surrogate halves and not pass U+10FFFF.
#include "dumpreport/utf8.hpp"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>

namespace dumpreport {
namespace {

// Characters a terminal takes as controls: C0, DEL and C1.
constexpr char32_t C0_END = 0x20, DELETE = 0x7F, C1_FIRST = 0x80, C1_LAST = 0x9F;

constexpr char32_t ASCII_END = 0x80;
constexpr std::uint8_t CONTINUATION_MASK = 0xC0, CONTINUATION = 0x80, CONTINUATION_BITS = 0x3F;
constexpr int CONTINUATION_SHIFT = 6;
constexpr char32_t SURROGATE_FIRST = 0xD800, SURROGATE_LAST = 0xDFFF;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// A sequence of more than one byte: its length, how its lead byte is told
// (lead & tag_mask == tag), the value bits of the lead, and the smallest
// value that needs this length (a smaller one is an overlong form).
struct Form {
    std::size_t size;
    std::uint8_t tag_mask, tag, lead_bits;
    char32_t smallest;
};
constexpr std::array<Form, 3> FORMS = {{
    {2, 0xE0, 0xC0, 0x1F, 0x80},
    {3, 0xF0, 0xE0, 0x0F, 0x800},
    {4, 0xF8, 0xF0, 0x07, 0x10000},
}};

} // namespace

Utf8Piece utf8_piece(std::string_view text, std::size_t at)
{
    assert(at < text.size());
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < ASCII_END)
        return {text.substr(at, 1), true, lead};
    const Utf8Piece invalid = {text.substr(at, 1), false, 0};
    for (const Form& form : FORMS) {
        if ((lead & form.tag_mask) != form.tag)
            continue;
        if (text.size() - at < form.size)
            return invalid;
        char32_t cp = lead & form.lead_bits;
        for (std::size_t i = 1; i < form.size; ++i) {
            const auto c = static_cast<std::uint8_t>(text[at + i]);
            if ((c & CONTINUATION_MASK) != CONTINUATION)
                return invalid;
            cp = (cp << CONTINUATION_SHIFT) | (c & CONTINUATION_BITS);
        }
        if (cp < form.smallest || cp > LAST_CODE_POINT || (cp >= SURROGATE_FIRST && cp <= SURROGATE_LAST))
            return invalid;
        return {text.substr(at, form.size), true, cp};
    }
    return invalid; // a continuation byte, or 0xF8 to 0xFF
}

std::string terminal_text(std::string_view text)
{
    return rewrite_utf8(text, [](const Utf8Piece& piece, std::string& out) {
        const char32_t c = piece.code_point;
        if (piece.valid && !(c < C0_END || c == DELETE || (c >= C1_FIRST && c <= C1_LAST))) {
            out += piece.bytes;
            return;
        }
        for (const char b : piece.bytes) {
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(b)));
            out += hex.data();
        }
    });
}

} // namespace dumpreport
