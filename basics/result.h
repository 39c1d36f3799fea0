#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "basics/failure.h"

namespace certlist {

// Either a value or the failure that stopped its making: a Failure, or a failure type that
// tells more (where in a stream it stopped, say).
template <class T, class F = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(F failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const F& failure() const { return std::get<1>(state_); }
  F& failure() { return std::get<1>(state_); }

 private:
  std::variant<T, F> state_;
};

// A check that either passes or fails with a text.
template <class F>
class [[nodiscard]] Result<void, F> {
 public:
  Result() = default;
  Result(F failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_.has_value(); }
  const F& failure() const { return *failure_; }
  F& failure() { return *failure_; }

 private:
  std::optional<F> failure_;
};

using Check = Result<void>;

}  // namespace certlist
