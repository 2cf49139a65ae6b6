#pragma once
// A one-shot GLib timer that restarts on every `touch`: the action runs once, `delay` after the
// last touch, on the thread that iterates the default main context (the GTK main thread).

#include <chrono>
#include <functional>

#include <glib.h>

namespace ruvo::platform {

class DebouncedTimer {
 public:
  DebouncedTimer(std::chrono::milliseconds delay, std::function<void()> action)
      : delay_(delay), action_(std::move(action)) {}
  DebouncedTimer(const DebouncedTimer&) = delete;
  DebouncedTimer& operator=(const DebouncedTimer&) = delete;
  ~DebouncedTimer() { cancel(); }

  void touch();
  void cancel();
  bool pending() const { return source_ != 0; }

 private:
  static gboolean fire(gpointer self);

  std::chrono::milliseconds delay_;
  std::function<void()> action_;
  guint source_ = 0;
};

}  // namespace ruvo::platform
