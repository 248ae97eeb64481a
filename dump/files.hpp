// The two files of a conversion: the dump, read, and the image, written.
// Opening them in the order both converters share, and keeping the user's
// dump safe from the converter's own output.
#pragma once

#include <cstdio>
#include <string>

#include "dump/dump.hpp"

struct ConversionFiles {
    std::FILE* dump = nullptr;
    std::FILE* image = nullptr;
};

// How a converter names its files in its messages: the dump as `dump_kind`
// ("orka", "VAK") when it cannot be opened, the image as `image_kind` ("G64").
struct ConversionNames {
    const char* dump_kind;
    const char* image_kind;
};

// True when `name` names an existing file that is the open `dump` itself:
// the same device and inode, so hard links and symbolic links to the dump
// count. A name that does not exist yet is no match.
bool names_the_dump(const std::string& name, std::FILE* dump);

// Opens the dump ("rb") into files.dump and reads and checks its header
// into `header`. On a failure prints its one message to `err`, closes the
// dump if it was opened and gives false.
bool open_dump(const std::string& dump_name, const ConversionNames& names, DumpHeader& header, ConversionFiles& files,
               std::FILE* err);

// Opens the dump ("rb"), reads and checks its header into `header`, refuses
// an image name that is the dump itself, and creates the image ("wb"). On a
// failure prints its one message to `err`, closes what it opened and gives
// false; nothing is created unless the header is sound.
bool open_conversion_files(const std::string& dump_name, const std::string& image_name, const ConversionNames& names,
                           DumpHeader& header, ConversionFiles& files, std::FILE* err);

// Closes the dump, then the image, ignoring the outcome: the end of a run
// that has already failed and said so.
void close_after_failure(ConversionFiles& files);

// Closes the dump, then flushes and closes the image, and reports
// "Cannot write <kind> image <name>.\n" when the image did not reach the disk
// whole, for a full disk can show only at the last write.
void close_after_success(ConversionFiles& files, const std::string& image_name, const ConversionNames& names,
                         std::FILE* err);
