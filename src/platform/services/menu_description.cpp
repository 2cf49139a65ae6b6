/*
 * Turns a page's menu JSON into a tree of MenuEntry values and back, and translates accelerators
 * and labels into the text GTK expects. Parsing descends from MenuDescription::parse through
 * parse_items and parse_entry, which call each other for submenus and share one set of ids, so an
 * id is unique across the whole tree. The first error ends the parse, and no partial description
 * comes out. An accelerator is checked during parsing but kept as the page wrote it, so GTK's form
 * has to be asked for again through gtk_accelerator. A predefined entry carries a role, whose
 * name, standard text and shortcut come from kRoles.
 */
#include "platform/services/menu_description.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <utility>

#include "text/ascii.h"

namespace ruvo::platform {
namespace {

// The accelerator is already in GTK's syntax and does not pass through gtk_accelerator; an empty
// one means no shortcut. The name is the spelling used in the JSON, matched with its exact case.
struct RoleRow {
  MenuRole role;
  std::string_view name;
  std::string_view text;
  std::string_view accelerator;
};

// Shortcuts follow the GNOME conventions; roles without one there get none.
constexpr std::array<RoleRow, 16> kRoles{{
    {MenuRole::Undo, "undo", "Undo", "<Primary>z"},
    {MenuRole::Redo, "redo", "Redo", "<Primary><Shift>z"},
    {MenuRole::Cut, "cut", "Cut", "<Primary>x"},
    {MenuRole::Copy, "copy", "Copy", "<Primary>c"},
    {MenuRole::Paste, "paste", "Paste", "<Primary>v"},
    {MenuRole::PastePlain, "pastePlain", "Paste as Plain Text", "<Primary><Shift>v"},
    {MenuRole::SelectAll, "selectAll", "Select All", "<Primary>a"},
    {MenuRole::Minimize, "minimize", "Minimize", ""},
    {MenuRole::Fullscreen, "fullscreen", "Full Screen", "F11"},
    {MenuRole::About, "about", "About", ""},
    {MenuRole::Hide, "hide", "Hide", ""},
    {MenuRole::HideOthers, "hideOthers", "Hide Others", ""},
    {MenuRole::ShowAll, "showAll", "Show All", ""},
    {MenuRole::BringAllToFront, "bringAllToFront", "Bring All to Front", ""},
    {MenuRole::CloseWindow, "closeWindow", "Close Window", "<Primary><Shift>w"},
    {MenuRole::Quit, "quit", "Quit", "<Primary>q"},
}};

const RoleRow& row(MenuRole role) {
  // The result is dereferenced without an end check, so each MenuRole must have its row in kRoles.
  // A new role needs the row added and the array's size raised along with it.
  return *std::find_if(kRoles.begin(), kRoles.end(), [&](const RoleRow& r) { return r.role == role; });
}

Error invalid(std::string_view why) { return make_error("invalid menu: " + std::string(why)); }

// Reads an optional member of one type; an absent or null member leaves `out` alone.
template <class T>
Result<void> optional_member(const Json& entry, const char* key, T& out, bool (Json::*is)() const noexcept,
                             std::string_view expected) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return {};
  // The predicate runs before get<T>, so a value of the wrong type comes back as an error naming
  // the key and `out` stays untouched.
  if (!((*it).*is)()) return invalid(std::string("\"") + key + "\" must be " + std::string(expected));
  out = it->get<T>();
  return {};
}

Result<std::string> required_string(const Json& entry, const char* key, std::string_view kind) {
  auto it = entry.find(key);
  // Absent, null and wrongly typed members give the same error. An empty string passes, so a
  // caller that needs more must test for it, as parse_entry does for an item's id.
  if (it == entry.end() || !it->is_string())
    return invalid(std::string(kind) + " needs a string \"" + key + "\"");
  return it->get<std::string>();
}

// Declared ahead because parse_items and parse_entry are mutually recursive.
Result<MenuEntry> parse_entry(const Json& entry, std::set<std::string>& ids);

Result<std::vector<MenuEntry>> parse_items(const Json& owner, std::set<std::string>& ids) {
  auto it = owner.find("items");
  if (it == owner.end() || !it->is_array()) return invalid("\"items\" must be an array");
  std::vector<MenuEntry> items;
  for (const Json& entry : *it) {
    RUVO_ASSIGN_OR_RETURN(MenuEntry parsed, parse_entry(entry, ids));
    items.push_back(std::move(parsed));
  }
  return items;
}

Result<void> claim_id(const std::string& id, std::set<std::string>& ids) {
  // insert reports false in `second` when the id was already in the set, whichever submenu claimed
  // it.
  if (!ids.insert(id).second) return invalid("duplicate id \"" + id + "\"");
  return {};
}

Result<void> parse_mnemonic(const Json& entry, MenuEntry& out) {
  RUVO_TRY(optional_member(entry, "mnemonic", out.mnemonic, &Json::is_string, "a string"));
  // Absent, null and "" all mean no mnemonic.
  if (out.mnemonic.empty()) return {};
  // The size is counted in bytes, so a letter outside ASCII, such as "é" with two bytes in UTF-8,
  // is refused. The cast keeps isalnum defined for negative chars.
  if (out.mnemonic.size() != 1 || !std::isalnum(static_cast<unsigned char>(out.mnemonic[0])))
    return invalid("\"mnemonic\" must be one letter or digit");
  return {};
}

Result<MenuEntry> parse_entry(const Json& entry, std::set<std::string>& ids) {
  if (!entry.is_object()) return invalid("an entry must be an object");
  RUVO_ASSIGN_OR_RETURN(const std::string kind, required_string(entry, "kind", "an entry"));
  MenuEntry out;
  // A separator's mnemonic is ignored even when malformed. For the other kinds this runs before
  // the kind itself is checked, so a bad mnemonic is reported ahead of an unknown kind.
  if (kind != "separator") RUVO_TRY(parse_mnemonic(entry, out));
  if (kind == "separator") {
    out.kind = MenuEntry::Kind::Separator;
  } else if (kind == "item") {
    out.kind = MenuEntry::Kind::Item;
    RUVO_ASSIGN_OR_RETURN(out.id, required_string(entry, "id", "an item"));
    // An empty id stands for "no id" in find_entry, so an item with one could never be found
    // again.
    if (out.id.empty()) return invalid("an item needs a non-empty \"id\"");
    RUVO_ASSIGN_OR_RETURN(out.text, required_string(entry, "text", "an item"));
    RUVO_TRY(claim_id(out.id, ids));
    RUVO_TRY(optional_member(entry, "accelerator", out.accelerator, &Json::is_string, "a string"));
    // Empty means no shortcut and must skip the check, since gtk_accelerator rejects an empty
    // string. The translated form is dropped here; only its error matters.
    if (!out.accelerator.empty()) {
      auto accel = gtk_accelerator(out.accelerator);
      if (!accel.ok()) return invalid(accel.error());
    }
    RUVO_TRY(optional_member(entry, "pageKeys", out.page_keys, &Json::is_boolean, "a boolean"));
    RUVO_TRY(optional_member(entry, "enabled", out.enabled, &Json::is_boolean, "a boolean"));
  } else if (kind == "submenu") {
    out.kind = MenuEntry::Kind::Submenu;
    RUVO_ASSIGN_OR_RETURN(out.text, required_string(entry, "text", "a submenu"));
    RUVO_TRY(optional_member(entry, "id", out.id, &Json::is_string, "a string"));
    // Claimed only when given, or two submenus without ids would collide on "". It is claimed
    // before the children are parsed, so a child repeating it is the duplicate.
    if (!out.id.empty()) RUVO_TRY(claim_id(out.id, ids));
    RUVO_TRY(optional_member(entry, "enabled", out.enabled, &Json::is_boolean, "a boolean"));
    RUVO_ASSIGN_OR_RETURN(out.items, parse_items(entry, ids));
  } else if (kind == "predefined") {
    out.kind = MenuEntry::Kind::Predefined;
    RUVO_ASSIGN_OR_RETURN(const std::string name, required_string(entry, "item", "a predefined entry"));
    auto found = std::find_if(kRoles.begin(), kRoles.end(), [&](const RoleRow& r) { return r.name == name; });
    if (found == kRoles.end()) return invalid("unknown predefined item \"" + name + "\"");
    out.role = found->role;
    RUVO_TRY(optional_member(entry, "text", out.text, &Json::is_string, "a string"));
  } else {
    return invalid("unknown kind \"" + kind + "\"");
  }
  return out;
}

// Optional texts are written only when set, while "enabled" is written for items and submenus
// either way, so a reader sees the current state without knowing the default.
Json entry_to_json(const MenuEntry& entry) {
  switch (entry.kind) {
    case MenuEntry::Kind::Separator:
      return Json{{"kind", "separator"}};
    case MenuEntry::Kind::Predefined: {
      Json out{{"kind", "predefined"}, {"item", role_name(entry.role)}};
      if (!entry.text.empty()) out["text"] = entry.text;
      if (!entry.mnemonic.empty()) out["mnemonic"] = entry.mnemonic;
      return out;
    }
    case MenuEntry::Kind::Item: {
      Json out{{"kind", "item"}, {"id", entry.id}, {"text", entry.text}};
      if (!entry.accelerator.empty()) out["accelerator"] = entry.accelerator;
      if (entry.page_keys) out["pageKeys"] = true;
      if (!entry.mnemonic.empty()) out["mnemonic"] = entry.mnemonic;
      out["enabled"] = entry.enabled;
      return out;
    }
    case MenuEntry::Kind::Submenu: {
      Json out{{"kind", "submenu"}, {"text", entry.text}};
      if (!entry.id.empty()) out["id"] = entry.id;
      if (!entry.mnemonic.empty()) out["mnemonic"] = entry.mnemonic;
      out["enabled"] = entry.enabled;
      Json items = Json::array();
      for (const MenuEntry& child : entry.items) items.push_back(entry_to_json(child));
      out["items"] = std::move(items);
      return out;
    }
  }
  // Reached only for a kind that none of the cases covers; it becomes JSON null.
  return nullptr;
}

// Searches depth first, testing a submenu's own id before its children. Entries without an id are
// skipped, so looking up "" finds nothing. The pointer leads into the vectors and lasts only until
// they change.
MenuEntry* find_entry(std::vector<MenuEntry>& items, std::string_view id) {
  for (MenuEntry& entry : items) {
    if (!entry.id.empty() && entry.id == id) return &entry;
    if (MenuEntry* found = find_entry(entry.items, id)) return found;
  }
  return nullptr;
}

// Key names of accelerators and their GTK key names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kKeys{{
    {"space", "space"}, {"tab", "Tab"}, {"enter", "Return"}, {"return", "Return"},
    {"backspace", "BackSpace"}, {"delete", "Delete"}, {"del", "Delete"}, {"insert", "Insert"},
    {"esc", "Escape"}, {"escape", "Escape"}, {"home", "Home"}, {"end", "End"},
    {"pageup", "Page_Up"}, {"pagedown", "Page_Down"}, {"up", "Up"}, {"down", "Down"},
    {"left", "Left"}, {"right", "Right"}, {"plus", "plus"}, {"+", "plus"},
    {"-", "minus"}, {"=", "equal"}, {",", "comma"}, {".", "period"},
    {"/", "slash"}, {"\\", "backslash"}, {";", "semicolon"}, {"'", "apostrophe"},
    {"[", "bracketleft"}, {"]", "bracketright"}, {"`", "grave"}, {"minus", "minus"},
}};

Result<std::string> key_name(std::string_view key) {
  std::string low = text::ascii_lower(key);
  if (low.size() == 1 && std::isalnum(static_cast<unsigned char>(low[0]))) return low;
  // "f12" gives n = 1, then 12, hence "F12". A non-digit makes n negative and later digits cannot
  // bring it back into 1-24, so "fx5" falls through to the table and fails there, as do "f0" and
  // "f25".
  if (low.size() >= 2 && low.size() <= 3 && low[0] == 'f') {
    int n = 0;
    for (char c : low.substr(1)) n = std::isdigit(static_cast<unsigned char>(c)) ? n * 10 + (c - '0') : -100;
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  std::string_view name = low;
  // Accepts the browser's key names: "ArrowUp" is lowered to "arrowup", cut to "up" and found as
  // "Up".
  if (name.starts_with("arrow")) name.remove_prefix(5);
  for (const auto& [from, to] : kKeys)
    if (from == name) return std::string(to);
  return make_error("unknown key \"" + std::string(key) + "\"");
}

}  // namespace

Result<MenuDescription> MenuDescription::parse(const Json& menu) {
  if (!menu.is_object()) return invalid("the menu must be an object");
  std::set<std::string> ids;
  MenuDescription out;
  RUVO_ASSIGN_OR_RETURN(out.items_, parse_items(menu, ids));
  return out;
}

Json MenuDescription::to_json() const {
  Json items = Json::array();
  for (const MenuEntry& entry : items_) items.push_back(entry_to_json(entry));
  return Json{{"items", std::move(items)}};
}

Result<void> MenuDescription::set_enabled(std::string_view id, bool enabled) {
  // Submenus with an id can be switched too; predefined entries never receive one from the parser
  // and so cannot be reached.
  MenuEntry* entry = find_entry(items_, id);
  if (entry == nullptr) return make_error("menu item not found: " + std::string(id));
  entry->enabled = enabled;
  return {};
}

std::string_view role_name(MenuRole role) { return row(role).name; }
std::string role_text(MenuRole role) { return std::string(row(role).text); }
std::string_view role_accelerator(MenuRole role) { return row(role).accelerator; }

// Splits at '+', then sorts the parts into modifiers and exactly one key, which may stand
// anywhere: "CmdOrCtrl+Shift+S" becomes "<Primary><Shift>s". Modifiers keep the order they were
// written in.
Result<std::string> gtk_accelerator(std::string_view accelerator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The bound includes size() so that a trailing separator yields a last, empty part: "Ctrl+"
  // splits into "Ctrl" and "", which is refused below instead of passing unnoticed.
  while (start <= accelerator.size()) {
    std::size_t plus = accelerator.find('+', start);
    // A '+' right after a separator (or at the very start) is the key itself: "Ctrl++".
    if (plus == start && plus != std::string_view::npos) plus = accelerator.find('+', start + 1);
    // For "Ctrl++" the second round starts at 5, finds the '+' there, looks on from 6 and finds
    // none, so the part runs from 5 to 6 and is "+".
    if (plus == std::string_view::npos) plus = accelerator.size();
    parts.push_back(accelerator.substr(start, plus - start));
    start = plus + 1;
  }
  std::string modifiers;
  std::optional<std::string> key;
  for (std::string_view part : parts) {
    std::string low = text::ascii_lower(part);
    std::string_view modifier;
    if (low == "cmdorctrl" || low == "commandorcontrol") modifier = "<Primary>";
    else if (low == "ctrl" || low == "control") modifier = "<Control>";
    else if (low == "cmd" || low == "command" || low == "super" || low == "meta") modifier = "<Super>";
    else if (low == "alt" || low == "option") modifier = "<Alt>";
    else if (low == "shift") modifier = "<Shift>";
    if (!modifier.empty()) {
      // Repeats are dropped: "Ctrl+Control+S" gives "<Control>s". The angle brackets keep one
      // modifier from matching inside another.
      if (modifiers.find(modifier) == std::string::npos) modifiers += modifier;
      continue;
    }
    if (key) return make_error("accelerator \"" + std::string(accelerator) + "\" names two keys");
    if (part.empty()) return make_error("accelerator \"" + std::string(accelerator) + "\" has an empty part");
    auto name = key_name(part);
    if (!name.ok()) return make_error("accelerator \"" + std::string(accelerator) + "\": " + name.error());
    key = std::move(name).value();
  }
  // Modifiers alone, such as "Ctrl+Shift", end up here.
  if (!key) return make_error("accelerator \"" + std::string(accelerator) + "\" names no key");
  return modifiers + *key;
}

// Further chords for the same shortcut, where a key has a shifted or keypad counterpart:
// "<Primary>equal" gives "<Primary>plus" and "<Primary>KP_Add". Expects the form gtk_accelerator
// returns; a key without a row gives an empty list.
std::vector<std::string> accelerator_twins(std::string_view gtk) {
  constexpr std::array<std::pair<std::string_view, std::array<std::string_view, 2>>, 3> kTwins{{
      {"equal", {"plus", "KP_Add"}},
      {"minus", {"KP_Subtract", ""}},
      {"0", {"KP_0", ""}},
  }};
  // The last '>' closes the last modifier, so whatever follows it is the key name.
  const std::size_t end_of_modifiers = gtk.rfind('>');
  const std::string_view modifiers = end_of_modifiers == std::string_view::npos ? "" : gtk.substr(0, end_of_modifiers + 1);
  const std::string_view key = gtk.substr(modifiers.size());
  // Only chords with a modifier: a bare "0" typed into the page must stay a character.
  if (modifiers.empty()) return {};
  std::vector<std::string> out;
  for (const auto& [from, twins] : kTwins) {
    if (from != key) continue;
    // Rows with a single twin are padded with "", which must not become a chord of modifiers
    // alone.
    for (std::string_view twin : twins)
      if (!twin.empty()) out.push_back(std::string(modifiers) + std::string(twin));
  }
  return out;
}

// Builds a label in GTK's underline notation, where '_' marks the letter after it as the mnemonic.
// Only the first byte of `mnemonic` is used, and letter case does not matter.
std::string menu_label(std::string_view text, std::string_view mnemonic) {
  // The mark goes on the letter at a word's start where there is one ("Save _As"), else on its
  // first occurrence.
  std::size_t at = std::string_view::npos;
  if (!mnemonic.empty()) {
    const int wanted = std::tolower(static_cast<unsigned char>(mnemonic[0]));
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != wanted) continue;
      const bool word_start = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
      if (word_start) {
        at = i;
        break;
      }
      // Remembers the first match but keeps looking for a word start: in "Save As" with "a", index
      // 1 is noted, then index 5 replaces it.
      if (at == std::string_view::npos) at = i;
    }
  }
  std::string out;
  out.reserve(text.size() + 5);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A literal underscore is doubled, or GTK would take it for a mnemonic mark.
    if (text[i] == '_') out += '_';
    if (i == at) out += '_';
    out += text[i];
  }
  // A text that lacks the letter, as a translation may, gets it appended: "保存" with "s" becomes
  // "保存 (_S)". These are the five extra bytes reserved above.
  if (!mnemonic.empty() && at == std::string_view::npos) {
    out += " (_";
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(mnemonic[0])));
    out += ')';
  }
  return out;
}

}  // namespace ruvo::platform
