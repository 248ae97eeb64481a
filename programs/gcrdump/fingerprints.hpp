// What hash lists of a file beyond its digests, when it is an image or a
// dump: the fingerprints of the disk that do not depend on who wrote the
// file, and the directory's files.
//
// A G64 image (its signature) or a dump (its magic) is read as d64 and
// info read it: `sectors` over the tracks `gcrdump d64 --tracks auto`
// would write, `tracks` and `gcr` over the full tracks' revolutions (a
// dump's as gcrdump g64 cuts them, a G64's records), and the files of the
// D64 that d64 would write. Any other file is a D64: `sectors` over the
// whole sectors its layout holds, the files of its directory, and no
// `tracks`. A file that is neither a readable input nor short enough to be
// a D64 has no fingerprints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/digest.hpp"
#include "catalogue/files.hpp"
#include "catalogue/fingerprint.hpp"
#include "support/dump_input.hpp"

namespace gcrdump {

struct Fingerprints {
    // Nothing for a G64 or dump some sector of whose kept tracks does not decode.
    std::optional<catalogue::Sha256> sectors;
    // A G64's or a dump's; nothing for a D64.
    std::optional<catalogue::TrackDigests> tracks;
    // Nothing when the disk has no directory.
    std::optional<std::vector<catalogue::CatalogueFile>> files;
};

// The fingerprints of the file whose first bytes `file` holds as
// read_whole_file keeps them, or nothing with the reason in `why_none`
// (load_input's reasons, or a file too long for an image).
std::optional<Fingerprints> fingerprints_of(support::LoadedDump&& file, std::string& why_none);

} // namespace gcrdump
