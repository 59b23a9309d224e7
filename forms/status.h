#pragma once

// Statuses and truth values as they cross the forms runtime.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace quastrum::forms {

// A 32-bit signed status: negative means failure.
using Status = std::int32_t;

// A 16-bit truth value: -1 is true, 0 is false, and only -1 reads as true.
using Truth = std::int16_t;
inline constexpr Truth kTrue = -1;
inline constexpr Truth kFalse = 0;

inline constexpr Truth toTruth(bool value) { return value ? kTrue : kFalse; }
inline constexpr bool isTrue(Truth value) { return value == kTrue; }
inline constexpr bool failed(Status status) { return status < 0; }

// The statuses the runtime itself returns. Backends return kStatusOk or
// kStatusBackendFailure (or a negative platform code of their own).
inline constexpr Status kStatusOk = 0;
inline constexpr Status kStatusBackendFailure = -1;
inline constexpr Status kStatusBrokenLayout = -2;
inline constexpr Status kStatusClassMismatch = -3;
inline constexpr Status kStatusNotLoaded = -4;
inline constexpr Status kStatusNoSuchControl = -5;
inline constexpr Status kStatusWrongKind = -6;
inline constexpr Status kStatusInvalidValue = -7;

// A status together with what the runtime knows of its failure's cause, so
// that the status test reports the cause of this very call and not one that
// another call left behind. A bare status (a handler's, a backend's) converts
// to one with nothing known of the cause. Success carries an empty detail,
// which allocates nothing.
class Outcome {
 public:
  Outcome(Status status = kStatusOk) : status_(status) {}
  Outcome(Status status, std::string detail) : status_(status), detail_(std::move(detail)) {}

  Status status() const { return status_; }
  const std::string& detail() const { return detail_; }

 private:
  Status status_;
  std::string detail_;
};

inline bool failed(const Outcome& outcome) { return failed(outcome.status()); }

// The run-time error that a failing status test raises. It carries the
// status, the object called and the operation, plus whatever the runtime
// knows of the cause (for a broken layout, the reader's message).
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(Status status, std::string object, std::string operation, std::string detail);

  Status status() const { return status_; }
  const std::string& object() const { return object_; }
  const std::string& operation() const { return operation_; }
  const std::string& detail() const { return detail_; }

 private:
  Status status_;
  std::string object_;
  std::string operation_;
  std::string detail_;
};

// Formats a status as its decimal value and its 32-bit hexadecimal form.
std::string describeStatus(Status status);

}  // namespace quastrum::forms
