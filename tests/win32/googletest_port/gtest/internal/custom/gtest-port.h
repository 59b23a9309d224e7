#pragma once

// GoogleTest's hook for a platform's own pieces, for the cross build: the
// compiler's Windows thread model has no std::mutex or
// std::condition_variable, of which GoogleTest makes its Notification. The
// tests run on one thread and start none, so a flag is all it needs.

#include <cstdlib>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_ = true; }
  // With no other thread, a wait before the notification would never end.
  void WaitForNotification() {
    if (!notified_) std::abort();
  }

 private:
  bool notified_ = false;
};

}  // namespace testing::internal
