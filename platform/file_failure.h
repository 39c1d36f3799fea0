#pragma once

#include <string>

#include "basics/failure.h"

namespace certlist {

// "open PATH: REASON" or "read PATH: REASON", raised at the caller's place so the trace shows
// which step failed.
inline Failure fileFailure(const char* operation, const char* path, const std::string& reason,
                           const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                           const char* function = __builtin_FUNCTION()) {
  return Failure(std::string(operation) + " " + path + ": " + reason,
                 SourcePlace{file, line, function});
}

}  // namespace certlist
