#pragma once
// The application menu as the page describes it:
//   {"items": [Entry...]}, Entry one of
//   {"kind": "submenu", "text", "items": [...], "id"?, "enabled"?}
//   {"kind": "item", "id", "text", "accelerator"?, "enabled"?}
//   {"kind": "separator"}
//   {"kind": "predefined", "item": "<role>", "text"?}
// Parsing checks the whole description before anything is installed, so a bad description never
// leaves a half-built menu. The description also holds the current enabled states, which is what
// reading the menu back returns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/channel.h"
#include "lib/result.h"

namespace ruvo::platform {

// Standard items whose behaviour comes from the shell, not from the page.
enum class MenuRole {
  Undo, Redo, Cut, Copy, Paste, SelectAll,
  Minimize, Fullscreen, About, Hide, HideOthers, ShowAll, BringAllToFront, CloseWindow, Quit,
};

struct MenuEntry {
  enum class Kind { Submenu, Item, Separator, Predefined };

  Kind kind = Kind::Item;
  std::string id;           // required for items, optional for submenus
  std::string text;         // for predefined entries: empty means the role's own text
  std::string accelerator;  // as the page wrote it ("CmdOrCtrl+Shift+S"); items only
  bool enabled = true;
  MenuRole role = MenuRole::Undo;  // predefined entries only
  std::vector<MenuEntry> items;    // submenus only
};

class MenuDescription {
 public:
  static Result<MenuDescription> parse(const Json& menu);

  const std::vector<MenuEntry>& items() const { return items_; }
  // The description in the page's form, with the current enabled states.
  Json to_json() const;
  // For items and submenus that carry an id; "menu item not found: <id>" otherwise.
  Result<void> set_enabled(std::string_view id, bool enabled);

 private:
  std::vector<MenuEntry> items_;
};

std::string_view role_name(MenuRole role);  // "selectAll"
std::string role_text(MenuRole role);       // "Select All"
// The role's usual Linux shortcut in GTK form ("<Primary>z"), or empty when it has none.
std::string_view role_accelerator(MenuRole role);

// "CmdOrCtrl+Shift+S" in GTK's form "<Primary><Shift>s". CmdOrCtrl is Ctrl here; Cmd/Super/Meta
// is the Super key.
Result<std::string> gtk_accelerator(std::string_view accelerator);

// A menu text for a GTK label: underscores would be taken as mnemonic marks ("my_notes.md"
// would lose its underscore), so they are doubled.
std::string menu_label(std::string_view text);

}  // namespace ruvo::platform
