// The file steps of a converter's run around its conversion.
#include "support/conversion.hpp"

namespace support {

Outcome convert_files(const std::string& dump_name, const std::string& image_name, const DumpNames& dump_names,
                      const ImageNames& image_names, Convert convert, std::FILE* out, std::FILE* err)
{
    LoadedDump dump;
    if (!open_dump(dump_name, dump_names, dump, err))
        return Outcome::refused;
    std::FILE* file = create_image(image_name, image_names, dump, err);
    if (file == nullptr)
        return Outcome::refused;
    FileSink image(file);
    if (convert(dump.view(), image, out, err) != Outcome::converted) {
        // The run has failed and said so; how the image closes adds nothing.
        std::fclose(file);
        return Outcome::failed;
    }
    return close_image(file, image_name, image_names, err) ? Outcome::converted : Outcome::failed;
}

} // namespace support
