#pragma once

// How a content check ended, as a table row states it: "accepted" or the failure's text.

#include <string>

#include "basics/result.h"

namespace certlist::testing {

inline constexpr const char* kAccepted = "accepted";

template <class T>
std::string outcome(const Result<T>& result) {
  return result.ok() ? kAccepted : result.failure().text;
}

}  // namespace certlist::testing
