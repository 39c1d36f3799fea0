#pragma once

#include <source_location>
#include <string>
#include <utility>

namespace certlist {

// Why a read failed: the diagnostic text, and where in this program it was raised (for the
// trace of the failure report; never an input position or input octets).
struct Failure {
  std::string text;
  std::source_location raisedAt;

  explicit Failure(std::string diagnostic,
                   std::source_location where = std::source_location::current())
      : text(std::move(diagnostic)), raisedAt(where) {}
};

}  // namespace certlist
