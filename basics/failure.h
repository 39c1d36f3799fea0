#pragma once

#include <string>
#include <utility>

namespace certlist {

// A place in this program's source, for the trace of the failure report.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;
  const char* function = "";
};

// Why a read failed: the diagnostic text, and where in this program it was raised (never an
// input position or input octets).
struct Failure {
  std::string text;
  SourcePlace raisedAt;
  // The input could not be reached in the time allowed (a server that kept failing): not a
  // refusal of what it holds, and a later run may succeed.
  bool unreachable = false;

  // As default arguments, the builtins give the place of the caller.
  explicit Failure(std::string diagnostic, const char* file = __builtin_FILE(),
                   unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION())
      : text(std::move(diagnostic)), raisedAt{file, line, function} {}
  Failure(std::string diagnostic, SourcePlace where)
      : text(std::move(diagnostic)), raisedAt(where) {}
};

}  // namespace certlist
