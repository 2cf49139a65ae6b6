#pragma once
// A command's outcome: a value or one error text. Errors cross module borders as values, never as
// exceptions, so every caller sees the failure in the type.

#include <string>
#include <utility>
#include <variant>

namespace ruvo {

struct Error {
  std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const std::string& error() const { return std::get<1>(state_).text; }
  Error take_error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.text; }
  Error take_error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace ruvo

// Propagates the error of a Result-returning expression out of the enclosing function.
#define RUVO_TRY(expr)                                       \
  do {                                                       \
    auto ruvo_try_result_ = (expr);                          \
    if (!ruvo_try_result_.ok())                              \
      return std::move(ruvo_try_result_).take_error();       \
  } while (0)

#define RUVO_CONCAT_INNER_(a, b) a##b
#define RUVO_CONCAT_(a, b) RUVO_CONCAT_INNER_(a, b)

// Declares (or assigns) `lhs` from the value of a Result-returning expression, or propagates its
// error out of the enclosing function:
//
//   RUVO_ASSIGN_OR_RETURN(auto target, resolve_write_target(state, path));
//   RUVO_ASSIGN_OR_RETURN(info.size, file_size(fd));
#define RUVO_ASSIGN_OR_RETURN(lhs, expr) \
  RUVO_ASSIGN_OR_RETURN_IMPL_(RUVO_CONCAT_(ruvo_assign_result_, __LINE__), lhs, expr)
#define RUVO_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr) \
  auto tmp = (expr);                                \
  if (!tmp.ok()) return std::move(tmp).take_error(); \
  lhs = std::move(tmp).value()
