/*
 * Opens, checks and closes the pair of files that a conversion works on. The dump is opened and
 * its header checked first, then the image name is compared with it, and only then is the image
 * created. A failure on the way closes what is open and clears both pointers, so the caller has
 * nothing to clean up. A finished run goes through the other closing function, which also checks
 * that the image was written.
 */
#include "dump/files.hpp"

#include <sys/stat.h>

bool names_the_dump(const std::string& name, std::FILE* dump)
{
    struct stat image_stat {};
    struct stat dump_stat {};
    // A name that cannot be looked up is taken as no match, and the later attempt to open it
    // reports any real trouble.
    if (::stat(name.c_str(), &image_stat) != 0)
        return false;
    if (::fstat(::fileno(dump), &dump_stat) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must agree.
    return image_stat.st_dev == dump_stat.st_dev && image_stat.st_ino == dump_stat.st_ino;
}

bool open_dump(const std::string& dump_name, const ConversionNames& names, DumpHeader& header, ConversionFiles& files,
               std::FILE* err)
{
    files.dump = std::fopen(dump_name.c_str(), "rb");
    if (files.dump == nullptr) {
        std::fprintf(err, "Cannot open %s image %s.\n", names.dump_kind, dump_name.c_str());
        return false;
    }
    switch (read_dump_header(files.dump, header)) {
    case DumpHeaderStatus::short_header:
        std::fputs("Cannot read header from orka image.\n", err);
        close_after_failure(files);
        return false;
    case DumpHeaderStatus::bad_magic:
        std::fprintf(err, "input file %s isn't an orka data file!\n", dump_name.c_str());
        close_after_failure(files);
        return false;
    case DumpHeaderStatus::ok:
        break;
    }
    return true;
}

bool open_conversion_files(const std::string& dump_name, const std::string& image_name, const ConversionNames& names,
                           DumpHeader& header, ConversionFiles& files, std::FILE* err)
{
    if (!open_dump(dump_name, names, header, files, err))
        return false;
    // "wb" would empty the dump before a byte of it was converted.
    if (names_the_dump(image_name, files.dump)) {
        std::fprintf(err, "Cannot write %s image %s: it is the dump itself.\n", names.image_kind, image_name.c_str());
        close_after_failure(files);
        return false;
    }
    files.image = std::fopen(image_name.c_str(), "wb");
    if (files.image == nullptr) {
        std::fprintf(err, "Cannot open %s image %s.\n", names.image_kind, image_name.c_str());
        close_after_failure(files);
        return false;
    }
    return true;
}

void close_after_failure(ConversionFiles& files)
{
    if (files.dump != nullptr)
        std::fclose(files.dump);
    if (files.image != nullptr)
        std::fclose(files.image);
    // Cleared pointers make a second call harmless, where closing a stream twice would be
    // undefined.
    files = {};
}

void close_after_success(ConversionFiles& files, const std::string& image_name, const ConversionNames& names,
                         std::FILE* err)
{
    if (files.dump != nullptr)
        std::fclose(files.dump);
    bool written = files.image != nullptr;
    if (files.image != nullptr) {
        // Each result is stored before the two are combined, so a failed flush does not keep the
        // stream from being closed.
        const bool flushed = std::fflush(files.image) == 0;
        const bool closed = std::fclose(files.image) == 0;
        written = flushed && closed;
    }
    files = {};
    if (!written)
        std::fprintf(err, "Cannot write %s image %s.\n", names.image_kind, image_name.c_str());
}
