// SPDX-License-Identifier: MIT
#pragma once
// The one error the services raise. It stops the program with its message.

#include <stdexcept>
#include <string>

namespace kalvorinth {

enum class ErrorKind { IllegalFunctionCall, Overflow, OutOfMemory };

// The message the player sees for each kind of error.
constexpr const char* error_message(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::IllegalFunctionCall: return "Illegal function call";
    case ErrorKind::Overflow: return "Overflow";
    case ErrorKind::OutOfMemory: return "Out of memory";
  }
  return "Illegal function call";
}

class ServiceError : public std::runtime_error {
 public:
  explicit ServiceError(ErrorKind kind) : std::runtime_error(error_message(kind)), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

[[noreturn]] inline void raise(ErrorKind kind) { throw ServiceError(kind); }

}  // namespace kalvorinth
