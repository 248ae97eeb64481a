// Each entry's data chain walked and its bytes hashed as the DOS reads them.
#include "catalogue/files.hpp"

#include "gcr/d64_directory.hpp"

namespace catalogue {

// Scratched entries are skipped, while a file with a broken chain stays in the list with the
// digest of what could be read and its fault.
std::optional<std::vector<CatalogueFile>> directory_files(const gcr::D64View& image)
{
    const auto dir = gcr::read_directory(image);
    if (!dir)
        return std::nullopt;
    std::vector<CatalogueFile> files;
    for (const gcr::DirectoryEntry& e : dir->entries) {
        if (e.scratched())
            continue;
        CatalogueFile f;
        f.name = gcr::petscii_name_text(e.name);
        f.type = gcr::file_type_name(e.type());
        f.blocks = e.blocks;
        f.closed = e.closed();
        const gcr::Chain chain = gcr::walk_chain(image, e.first);
        Sha256Builder digest;
        for (std::size_t k = 0; k < chain.sectors.size(); ++k) {
            // Dereferenced without a test, so each sector that walk_chain lists must be one the
            // image holds.
            const auto sector = *gcr::d64_sector(image, chain.sectors[k]);
            std::size_t end = sector.size();
            // Only the last sector of a properly ended chain is cut short; a broken chain's last
            // sector is hashed whole. Index 10 gives end 11, so bytes 2 to 10 count, nine in all.
            // Index 1 would put the end before the subspan's start, so it counts as no data.
            if (k + 1 == chain.sectors.size() && chain.end == gcr::ChainEnd::end)
                end = chain.last_index < gcr::MIN_LAST_INDEX ? gcr::SECTOR_DATA_START
                                                             : static_cast<std::size_t>(chain.last_index) + 1;
            const auto bytes = sector.subspan(gcr::SECTOR_DATA_START, end - gcr::SECTOR_DATA_START);
            digest.update(bytes);
            f.size += bytes.size();
        }
        f.sha256 = digest.finish();
        if (const char* broke = gcr::chain_break_text(chain.end))
            f.fault = std::string(broke) + ": " + gcr::chain_break_where(chain);
        else if (!chain.sectors.empty() && chain.last_index < gcr::MIN_LAST_INDEX)
            f.fault = "last sector index below 2: " + gcr::d64_sector_name(chain.sectors.back()) + ", index " +
                      std::to_string(chain.last_index);
        files.push_back(std::move(f));
    }
    return files;
}

} // namespace catalogue
