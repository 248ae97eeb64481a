// The programs' standard streams when their reader has gone or they were
// never there.
#pragma once

namespace support {

// Makes a lost console cost nothing but the console. Call it first thing
// in main.
// - A standard output that is a pipe whose reader has gone (`| head`, a
//   pager quit early) must not end the program half way through an image
//   or a map: SIGPIPE is ignored, so a write to it fails instead of
//   killing the process.
// - A standard stream that is closed (`>&-`) would hand its descriptor to
//   the next file opened, the dump or the image, and the console text
//   would then land in the image. Each closed one of descriptors 0 to 2 is
//   taken by /dev/null opened for reading only, so that writes to it still
//   fail as they would on a closed one and no file of the program gets it.
void guard_standard_streams();

} // namespace support
