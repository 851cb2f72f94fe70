// GoogleTest's Notification, which its threads on Windows wait for, made of
// a Windows event: the one piece of GoogleTest that needs std::mutex and
// std::condition_variable, which the C++ library of mingw-w64's win32
// compilers does not have. Put before GoogleTest's own code when it is built
// here, and before every file that uses it (GTEST_HAS_NOTIFICATION_). The
// Windows API as the layer takes it.
#pragma once

#include "platform/windows/win32.hpp"

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { ::CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { ::SetEvent(event_); }
  void WaitForNotification() { ::WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
