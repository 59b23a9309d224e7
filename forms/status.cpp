/*
 * Composes the text that what() returns from a status and its context, which the error also keeps
 * as separate parts.
 */
#include "forms/status.h"

#include <cstdio>
#include <utility>

namespace quastrum::forms {

namespace {

std::string composeMessage(Status status, const std::string& object, const std::string& operation,
                           const std::string& detail) {
  std::string text = "run-time error " + describeStatus(status) + " in " + operation + " of " + object;
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace

// The base class is initialised first, so the message is composed before the moves empty the
// parameters.
RuntimeError::RuntimeError(Status status, std::string object, std::string operation, std::string detail)
    : std::runtime_error(composeMessage(status, object, operation, detail)),
      status_(status),
      object_(std::move(object)),
      operation_(std::move(operation)),
      detail_(std::move(detail)) {}

std::string describeStatus(Status status) {
  char text[48];
  // Narrowing to 32 bits first keeps -2 at 0xFFFFFFFE where long has 64 bits.
  std::snprintf(text, sizeof text, "%ld (0x%08lX)", static_cast<long>(status),
                static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
  return text;
}

}  // namespace quastrum::forms
