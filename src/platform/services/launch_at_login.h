#pragma once
// Launch at login as an XDG autostart entry: a desktop entry in $XDG_CONFIG_HOME/autostart/ that
// session managers start at login. Enabling writes the entry (atomically), disabling removes it.
// An entry that the desktop switched off (Hidden=true, or GNOME's enabled key false) counts as off.

#include <string>
#include <string_view>

#include "lib/result.h"

namespace ruvo::platform {

class LaunchAtLogin {
 public:
  // `entry_path`: the autostart file; `executable`: the absolute path the entry starts.
  LaunchAtLogin(std::string entry_path, std::string executable, std::string app_name)
      : entry_path_(std::move(entry_path)), executable_(std::move(executable)), name_(std::move(app_name)) {}

  Result<void> enable() const;
  Result<void> disable() const;
  bool is_enabled() const;

  const std::string& entry_path() const { return entry_path_; }

 private:
  std::string entry_path_;
  std::string executable_;
  std::string name_;
};

// One argument quoted for the Exec key of a desktop entry (before the key file's own escaping):
// reserved characters put it in double quotes with ", `, $ and \ escaped; % becomes %%.
std::string quote_exec_argument(std::string_view argument);

}  // namespace ruvo::platform
