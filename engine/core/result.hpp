// Result<T>: an expected value or a readable error, for failures that are part of normal operation.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace kribble {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(Error error) : data_(std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok() && "Result::value() called on an error");
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok() && "Result::value() called on an error");
    return std::get<0>(data_);
  }
  T&& value() && {
    assert(ok() && "Result::value() called on an error");
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok() && "Result::error() called on a value");
    return std::get<1>(data_).message;
  }

  // Moves the value out; what TRY yields.
  T release_value() { return std::move(value()); }

 private:
  std::variant<T, Error> data_;
};

// Result of an operation that yields nothing but can fail.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error.message)), failed_(true) {}
  static Status Ok() { return {}; }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

namespace detail {
template <class T>
T TakeValue(Result<T>& result) { return result.release_value(); }
inline void TakeValue(Status&) {}
}  // namespace detail

}  // namespace kribble

// TRY(expr): evaluates a Result or Status; on an error returns it from the enclosing function (which
// returns a Result or Status), otherwise yields the value (nothing for a Status).
#define TRY(expression)                                                      \
  ({                                                                         \
    auto _kribble_try_result = (expression);                                 \
    if (!_kribble_try_result) return ::kribble::Error{_kribble_try_result.error()}; \
    ::kribble::detail::TakeValue(_kribble_try_result);                       \
  })
