#pragma once

// The POSIX read of a regular file, apart so that tests can hand it a status that the file no
// longer matches, as when the file changes between the status and the read.

#include <sys/stat.h>

#include "platform/input_file.h"

namespace certlist {

// Reads the open regular file whose status (size, modification and change times) was taken as
// before, from its current offset. Fails with "read PATH: REASON", REASON being the system's
// text for a failed read, or kFileChangedWhileRead when the file yields fewer or more octets
// than before.st_size or its status differs from before after the read.
Result<InputBytes> readRegularFile(int descriptor, const char* path, const struct stat& before);

}  // namespace certlist
