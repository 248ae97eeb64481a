// A dump's name read as UTF-8, piece by piece. A file name is any bytes
// but '/' and 0, and the report shows it twice: in a terminal, where a
// control character may start an escape sequence, and in the map's XML,
// which allows neither malformed UTF-8 nor some characters. Both walk the
// name with this one reading of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dumpreport {

struct Utf8Piece {
    std::string_view bytes;  // at least one
    bool valid = false;      // a whole sequence of one character
    char32_t code_point = 0; // the character, when valid
};

// The piece of `text` at byte `at`: a valid UTF-8 sequence and its code
// point (the shortest form, no surrogate half, at most U+10FFFF), or else
// the single byte at `at`, invalid. Never reads beyond `text`.
// REQUIRES: at < text.size().
Utf8Piece utf8_piece(std::string_view text, std::size_t at);

// `text` rewritten piece by piece, from its first byte to its last:
// `show(piece, out)` appends to `out` what each piece becomes.
template <typename Show>
std::string rewrite_utf8(std::string_view text, Show show)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Piece piece = utf8_piece(text, at);
        show(piece, out);
        at += piece.bytes.size();
    }
    return out;
}

// The text as it may reach a terminal: its controls (C0, DEL, C1) and
// every byte of malformed UTF-8 as \xHH of their bytes, the rest as it is.
std::string terminal_text(std::string_view text);

} // namespace dumpreport
