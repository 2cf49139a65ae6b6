#pragma once
// The application menu as the page describes it:
//   {"items": [Entry...]}, Entry one of
//   {"kind": "submenu", "text", "items": [...], "id"?, "enabled"?, "mnemonic"?}
//   {"kind": "item", "id", "text", "accelerator"?, "pageKeys"?, "enabled"?, "mnemonic"?}
//   {"kind": "separator"}
//   {"kind": "predefined", "item": "<role>", "text"?, "mnemonic"?}
// "mnemonic" is the one letter or digit that Alt (or, inside an open menu, the key alone) picks
// the entry by. "pageKeys": true shows the accelerator without binding it: the page's own
// handler takes those keys where they apply (the code editor's format keys).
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
  Undo, Redo, Cut, Copy, Paste, PastePlain, SelectAll,
  Minimize, Fullscreen, About, Hide, HideOthers, ShowAll, BringAllToFront, CloseWindow, Quit,
};

struct MenuEntry {
  enum class Kind { Submenu, Item, Separator, Predefined };

  Kind kind = Kind::Item;
  std::string id;           // required for items, optional for submenus
  std::string text;         // for predefined entries: empty means the role's own text
  std::string accelerator;  // as the page wrote it ("CmdOrCtrl+Shift+S"); items only
  bool page_keys = false;   // items only: the accelerator is shown, not bound
  std::string mnemonic;     // empty, or one ASCII letter or digit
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

// Further GTK forms of the same shortcut that users press for it: "+" is a shifted key on most
// layouts and the keypad has its own "+", "-" and "0", so Ctrl+= also answers to Ctrl++ and
// Ctrl+KP_Add. Empty for every other accelerator.
std::vector<std::string> accelerator_twins(std::string_view gtk);

// A menu text for a GTK label: underscores would be taken as mnemonic marks ("my_notes.md"
// would lose its underscore), so they are doubled. A `mnemonic` marks its first occurrence in the
// text (either case); a text without it (a translation in another script) gets " (_X)" added, the
// usual form in those languages.
std::string menu_label(std::string_view text, std::string_view mnemonic = {});

}  // namespace ruvo::platform
