// A lock and a condition on the system's slim reader-writer lock and condition variable. Under
// Wine they wait on the kernel's futexes; the C++ library's mutex and condition variable wait on
// events of Wine's server, one round trip for every wait and every wake-up, which made the page
// workers' waits cost more than their work.
#pragma once

#include <windows.h>

#include <mutex>

class SlimLock {
 public:
  SlimLock() noexcept = default;
  SlimLock(const SlimLock&) = delete;
  SlimLock& operator=(const SlimLock&) = delete;

  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }

 private:
  friend class SlimCondition;
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
 public:
  SlimCondition() noexcept = default;
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  // Waits, the lock released meanwhile, for a wake-up (which may also come without one).
  void wait(std::unique_lock<SlimLock>& held) { SleepConditionVariableSRW(&condition_, &held.mutex()->lock_, INFINITE, 0); }
  // Waits until ready() holds.
  template <typename Ready>
  void wait(std::unique_lock<SlimLock>& held, Ready ready) {
    while (!ready()) wait(held);
  }
  void notify_one() noexcept { WakeConditionVariable(&condition_); }
  void notify_all() noexcept { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};
