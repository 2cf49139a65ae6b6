#pragma once
// A value behind its own lock that can be poisoned. C++ has no panics; the nearest thing is an
// exception escaping while the lock is held, which may leave the value half-changed. From then on
// every access fails with "lockPoisoned" and the value is never seen again; the process carries on
// with its other locks.

#include <mutex>
#include <type_traits>
#include <utility>

#include "lib/result.h"
#include "workspace/errors.h"

namespace ruvo::workspace {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T initial) : value_(std::move(initial)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs `fn(value)` under the lock and returns its result, or "lockPoisoned". An exception
  // leaving `fn` poisons the lock and travels on to the caller.
  template <class F>
  auto with(F&& fn) -> Result<std::invoke_result_t<F&, T&>> {
    using R = std::invoke_result_t<F&, T&>;
    std::lock_guard lock(mutex_);
    if (poisoned_) return lock_poisoned();
    try {
      if constexpr (std::is_void_v<R>) {
        fn(value_);
        return {};
      } else {
        return fn(value_);
      }
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  Result<T> get() {
    return with([](T& v) { return v; });
  }
  Result<void> set(T v) {
    return with([&](T& current) { current = std::move(v); });
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace ruvo::workspace
