#pragma once
// A stand-in for the desktop's settings portal on a private bus: it owns the portal's name, answers
// Read and ReadAll from a table of settings, and announces changes with SettingChanged, as
// xdg-desktop-portal does. The native tests run it in-process; ruvo-fake-portal runs it for the
// desktop end-to-end tests.

#include <map>
#include <string>
#include <utility>

#include <gio/gio.h>

#include "lib/result.h"

namespace ruvo::platform::testing {

class FakePortal {
 public:
  // Exports the settings object on `bus`; call own_name() to take the portal's name.
  explicit FakePortal(GDBusConnection* bus);
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;
  ~FakePortal();

  Result<void> own_name();

  // Stores the value (taking a floating reference) and emits SettingChanged for it.
  void set(const std::string& ns, const std::string& key, GVariant* value);
  // Stores the value without announcing it.
  void store(const std::string& ns, const std::string& key, GVariant* value);

  int reads() const { return reads_; }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GDBusConnection* bus_;  // a reference of our own
  guint registration_ = 0;
  std::map<std::pair<std::string, std::string>, GVariant*> values_;
  int reads_ = 0;
  bool owns_name_ = false;
};

}  // namespace ruvo::platform::testing
