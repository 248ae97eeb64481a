// What a converter's run came to, for tests and in-process callers; the
// programs themselves end with status -1 on every path.
#pragma once

namespace support {

enum class Outcome {
    refused,   // nothing converted: usage, the dump unreadable or not a dump, the image not created
    failed,    // the image was created, then a message stopped the run
    converted, // the image is complete, no message
};

} // namespace support
