// The files of a disk's directory as a catalogue lists them: name, type,
// size in blocks and the SHA-256 of the file's bytes as the DOS chains
// them.
//
// The bytes of a file are bytes 2 to 255 of each sector of its chain and,
// of the last one, bytes 2 to the index its byte 1 gives; a REL file's
// data chain, without its side sectors. Scratched entries are left out;
// unclosed ones are listed and marked. A chain that breaks (a link out of
// range, a loop, a sector the image does not hold or could not read)
// stops there: the bytes read up to it are hashed, and the fault is given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/digest.hpp"
#include "gcr/d64_image.hpp"

namespace catalogue {

struct CatalogueFile {
    std::string name; // gcr::petscii_name_text of the entry's name
    std::string type; // "PRG", "SEQ", ... (gcr::file_type_name)
    int blocks = 0;   // as the directory gives it
    bool closed = false;
    std::size_t size = 0; // bytes hashed
    Sha256 sha256{};
    // Why the chain stopped short: "link out of range: track 1 sector 2
    // links to track 36 sector 0", "loops: ...", "last sector index below 2:
    // track 1 sector 12, index 1"; nothing for a chain that ended properly.
    std::optional<std::string> fault;
};

// The files in directory order, or nothing when the image has no
// directory (gcr::read_directory).
std::optional<std::vector<CatalogueFile>> directory_files(const gcr::D64View& image);

} // namespace catalogue
