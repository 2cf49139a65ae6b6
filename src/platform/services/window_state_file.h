#pragma once
// Saved window geometry, one record per window label, in one JSON file:
//   {"main": {"width": 1100, "height": 760, "x": 40, "y": 30, "maximized": false,
//             "fullscreen": false, "decorated": true}}
// Width and height are the window's normal (not maximized, not full-screen) inner size, so a
// window restored maximized still un-maximizes to the size the user gave it. The position is
// optional: display servers that hide it (Wayland) save none.

#include <optional>
#include <string>
#include <string_view>

#include "lib/channel.h"
#include "lib/result.h"

namespace ruvo::platform {

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x{};  // set together with y
  std::optional<int> y{};
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;

  bool operator==(const WindowState&) const = default;
};

Json window_state_to_json(const WindowState& state);
// Nullopt for a record that is not usable: sizes missing, not integers, or outside 1..32767.
std::optional<WindowState> window_state_from_json(const Json& record);

class WindowStateFile {
 public:
  static constexpr std::string_view kFileName = "window-state.json";

  explicit WindowStateFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Nullopt when the file or the window's record is missing or unusable.
  std::optional<WindowState> load(std::string_view label) const;
  // Replaces the window's record, keeping the records of other windows.
  Result<void> save(std::string_view label, const WindowState& state) const;

 private:
  Json read_all() const;
  std::string path_;
};

}  // namespace ruvo::platform
