// The D64 converter's stop for track 18's block.
#include "support/stop_messages.hpp"

namespace support {

const char* track18_stop_message(rawdump::Track18IdStatus status)
{
    switch (status) {
    case rawdump::Track18IdStatus::found: break;
    case rawdump::Track18IdStatus::block_missing: return READ_TRACK_FAILED;
    case rawdump::Track18IdStatus::no_header: return NO_DIRECTORY_SECTOR;
    }
    return nullptr;
}

} // namespace support
