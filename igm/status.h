// What an operation of the platform layers gives back when it can fail:
// success, or the system's error number and what the operation knows of
// the failure, in words a sysop can act on. Success costs nothing: no
// allocation, one integer.
//
// The kit's numbered run-time errors (RuntimeError) stay exceptions: they
// end a statement of the game. Status is for the calls under them (the
// file system, the line, the consoles, the environment's settings), which
// report and let the caller decide.
#pragma once

#include <cstring>
#include <string>
#include <utility>

namespace igm {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status ok() { return {}; }
  // A failed system call; `error` is its errno (above 0). `detail` says
  // what was tried, e.g. "cannot open /dev/ttyS0".
  static Status system(int error, std::string detail = {}) {
    return Status(error > 0 ? error : kOther, std::move(detail));
  }
  // A failure that is no system error: a device that is no terminal, a
  // speed the line cannot do, a setting with a value it does not take.
  static Status failure(std::string detail) { return Status(kOther, std::move(detail)); }

  bool is_ok() const { return code_ == 0; }
  explicit operator bool() const { return is_ok(); }

  // errno of a failed system call; 0 on success and for other failures.
  int error_number() const { return code_ > 0 ? code_ : 0; }
  // What the operation said of the failure ("" when it said nothing).
  const std::string& detail() const { return detail_; }

  // The whole sentence: the detail, then the system's error text
  // ("cannot open /dev/ttyS0: No such file or directory").
  std::string message() const {
    if (code_ <= 0) return detail_;
    const char* reason = std::strerror(code_);
    return detail_.empty() ? std::string(reason) : detail_ + ": " + reason;
  }

 private:
  static constexpr int kOther = -1;
  Status(int code, std::string detail) : code_(code), detail_(std::move(detail)) {}

  int code_ = 0;  // 0 success, above 0 an errno, kOther any other failure
  std::string detail_;
};

// A value, or the Status of why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  // REQUIRES: !status.is_ok()
  Result(Status status) : status_(std::move(status)) {}  // NOLINT: so does a failure

  bool is_ok() const { return status_.is_ok(); }
  explicit operator bool() const { return is_ok(); }
  const Status& status() const { return status_; }

  // REQUIRES: is_ok()
  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  // The value, or `fallback` when there is none.
  T value_or(T fallback) const& { return is_ok() ? value_ : std::move(fallback); }

 private:
  T value_{};
  Status status_;
};

}  // namespace igm
