/*
 * Checks the menu description and its text helpers as plain values, with no GTK objects involved.
 * A JSON menu is parsed into a description, changed through `set_enabled` and turned back into
 * JSON, which is where the tests look for the result; a menu that breaks a rule gives an error
 * with a fixed text instead. The helpers tested beside it turn the page's accelerators and labels
 * into the forms that GTK reads.
 */
#include "platform/services/menu_description.h"

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

// The shape of the menu the UI installs, trimmed to one of each kind of entry.
const Json kMenu = Json::parse(R"({"items": [
  {"kind": "submenu", "text": "Ruvo", "items": [
    {"kind": "predefined", "item": "about", "text": "About Ruvo"},
    {"kind": "separator"},
    {"kind": "item", "id": "app-check-updates", "text": "Check for Updates…"},
    {"kind": "predefined", "item": "hide"},
    {"kind": "item", "id": "app-quit", "text": "Quit", "accelerator": "CmdOrCtrl+Q"}]},
  {"kind": "submenu", "text": "File", "items": [
    {"kind": "item", "id": "file-save", "text": "Save", "accelerator": "CmdOrCtrl+S", "enabled": false},
    {"kind": "submenu", "id": "open-recent", "text": "Open Recent", "items": [
      {"kind": "item", "id": "recent-empty", "text": "No Recent Items", "enabled": false}]}]},
  {"kind": "submenu", "text": "Edit", "items": [
    {"kind": "predefined", "item": "undo"}, {"kind": "predefined", "item": "selectAll"}]}
]})");

TEST(MenuDescription, ReadsBackWhatWasInstalledWithEnabledStates) {
  auto menu = MenuDescription::parse(kMenu);
  ASSERT_TRUE(menu.ok()) << menu.error();
  Json back = menu->to_json();
  // Items and submenus report their state even when the page left it implicit.
  EXPECT_EQ(back["items"][0]["items"][2], Json::parse(R"({"kind": "item", "id": "app-check-updates",
      "text": "Check for Updates…", "enabled": true})"));
  EXPECT_EQ(back["items"][1]["items"][0]["enabled"], false);
  EXPECT_EQ(back["items"][0]["items"][0], Json::parse(R"({"kind": "predefined", "item": "about", "text": "About Ruvo"})"));
  EXPECT_EQ(back["items"][2]["items"][1], Json::parse(R"({"kind": "predefined", "item": "selectAll"})"));
  // Parsing what was read back gives the same menu.
  auto again = MenuDescription::parse(back);
  // The first read-back differs from the input because it spells out the implicit enabled states.
  // From then on the form is stable, so the second pass is compared with the first and not with
  // `kMenu`.
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->to_json(), back);
}

TEST(MenuDescription, SetEnabledFindsItemsAndSubmenusAtAnyDepth) {
  auto menu = MenuDescription::parse(kMenu);
  ASSERT_TRUE(menu.ok());
  ASSERT_TRUE(menu->set_enabled("file-save", true).ok());
  ASSERT_TRUE(menu->set_enabled("recent-empty", true).ok());
  ASSERT_TRUE(menu->set_enabled("open-recent", false).ok());
  Json back = menu->to_json();
  EXPECT_EQ(back["items"][1]["items"][0]["enabled"], true);
  EXPECT_EQ(back["items"][1]["items"][1]["enabled"], false);
  // Each entry reports its own state: this item reads true although the submenu around it was just
  // disabled.
  EXPECT_EQ(back["items"][1]["items"][1]["items"][0]["enabled"], true);

  // `about` is in the menu, but as the name of a predefined entry and not as an id, so it is not
  // found.
  for (std::string_view id : {"nope", "", "about"}) {
    auto missing = menu->set_enabled(id, true);
    ASSERT_FALSE(missing.ok()) << id;
    EXPECT_EQ(missing.error(), "menu item not found: " + std::string(id));
  }
}

TEST(MenuDescription, BadDescriptionsAreRefusedWhole) {
  // Each menu breaks one rule, and the whole message is compared, so rewording an error means
  // changing it here too. The duplicate case gives a submenu and the item inside it the same id:
  // ids must be unique across kinds and levels, not just among siblings.
  struct Case {
    const char* menu;
    const char* error;
  } cases[] = {
      {R"([])", "invalid menu: the menu must be an object"},
      {R"({})", "invalid menu: \"items\" must be an array"},
      {R"({"items": [1]})", "invalid menu: an entry must be an object"},
      {R"({"items": [{"text": "x"}]})", "invalid menu: an entry needs a string \"kind\""},
      {R"({"items": [{"kind": "checkbox"}]})", "invalid menu: unknown kind \"checkbox\""},
      {R"({"items": [{"kind": "item", "text": "x"}]})", "invalid menu: an item needs a string \"id\""},
      {R"({"items": [{"kind": "item", "id": "", "text": "x"}]})", "invalid menu: an item needs a non-empty \"id\""},
      {R"({"items": [{"kind": "item", "id": "a"}]})", "invalid menu: an item needs a string \"text\""},
      {R"({"items": [{"kind": "item", "id": "a", "text": "x", "enabled": "yes"}]})",
       "invalid menu: \"enabled\" must be a boolean"},
      {R"({"items": [{"kind": "item", "id": "a", "text": "x", "accelerator": "Ctrl+Foo"}]})",
       "invalid menu: accelerator \"Ctrl+Foo\": unknown key \"Foo\""},
      {R"({"items": [{"kind": "submenu", "text": "F"}]})", "invalid menu: \"items\" must be an array"},
      {R"({"items": [{"kind": "submenu", "text": "F", "id": "a", "items": [{"kind": "item", "id": "a", "text": "x"}]}]})",
       "invalid menu: duplicate id \"a\""},
      {R"({"items": [{"kind": "predefined", "item": "services"}]})",
       "invalid menu: unknown predefined item \"services\""},
  };
  for (const auto& c : cases) {
    auto menu = MenuDescription::parse(Json::parse(c.menu));
    ASSERT_FALSE(menu.ok()) << c.menu;
    EXPECT_EQ(menu.error(), c.error) << c.menu;
  }
}

TEST(Accelerators, InGtkForm) {
  // CmdOrCtrl becomes `<Primary>`, while a plain Ctrl becomes `<Control>`. A plus sign after the
  // last separator is the key itself, so `Ctrl++` and `Ctrl+Plus` give the same result. Letters
  // come out in lower case with Shift kept as a modifier, and a repeated modifier is written once:
  // `Ctrl+Shift+Shift+1` gives `<Control><Shift>1`.
  struct Case {
    const char* page;
    const char* gtk;
  } cases[] = {
      {"CmdOrCtrl+S", "<Primary>s"},
      {"CmdOrCtrl+Shift+O", "<Primary><Shift>o"},
      {"CmdOrCtrl+Alt+S", "<Primary><Alt>s"},
      {"CommandOrControl+N", "<Primary>n"},
      {"Ctrl++", "<Control>plus"},
      {"Ctrl+Plus", "<Control>plus"},
      {"Shift+F5", "<Shift>F5"},
      {"F11", "F11"},
      {"CmdOrCtrl+,", "<Primary>comma"},
      {"Alt+ArrowUp", "<Alt>Up"},
      {"super+space", "<Super>space"},
      {"Ctrl+Shift+Shift+1", "<Control><Shift>1"},
  };
  for (const auto& c : cases) {
    auto accel = gtk_accelerator(c.page);
    ASSERT_TRUE(accel.ok()) << c.page << ": " << accel.error();
    EXPECT_EQ(*accel, c.gtk) << c.page;
  }
  // In turn: nothing at all, a modifier without a key, two keys, a missing last key, function keys
  // outside the accepted range, an unknown key and an unknown modifier.
  for (const char* bad : {"", "CmdOrCtrl", "Ctrl+S+T", "Ctrl+", "F25", "F0", "Ctrl+Foo", "Hyper+S"})
    EXPECT_FALSE(gtk_accelerator(bad).ok()) << bad;
}

TEST(MenuLabels, UnderscoresStayVisible) {
  // GTK takes a single underscore in a label as the mark of a mnemonic and a doubled one as a
  // literal underscore.
  EXPECT_EQ(menu_label("my_notes.md"), "my__notes.md");
  EXPECT_EQ(menu_label("__init__.md — Folder"), "____init____.md — Folder");
  EXPECT_EQ(menu_label("Save"), "Save");
}

TEST(MenuLabels, MnemonicMarksItsLetterOrIsAdded) {
  // Letters match in either case, and one that begins a word is preferred: `a` marks the A of
  // "As", not the earlier one in "Save". Failing that, a letter inside a word is marked, as in
  // `C_lose`, and a text without the letter gets it appended in brackets. In `my___file.md` the
  // first two underscores are the escaped literal one and the third marks the f.
  struct Case {
    const char* text;
    const char* mnemonic;
    const char* label;
  } cases[] = {
      {"File", "F", "_File"},
      {"Save As…", "a", "Save _As…"},
      {"Export as HTML…", "H", "Export as _HTML…"},
      {"my_file.md", "f", "my___file.md"},
      {"Close Folder", "l", "C_lose Folder"},
      {"ファイル", "F", "ファイル (_F)"},
      {"Heading 1", "1", "Heading _1"},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_label(c.text, c.mnemonic), c.label) << c.text;
}

TEST(MenuDescription, MnemonicsAndPageKeysReadBack) {
  auto menu = MenuDescription::parse(Json::parse(R"({"items": [{"kind": "submenu", "text": "Format", "mnemonic": "o",
      "items": [{"kind": "item", "id": "bold", "text": "Bold", "accelerator": "CmdOrCtrl+B", "pageKeys": true,
                 "mnemonic": "B"}, {"kind": "predefined", "item": "undo", "mnemonic": "U"}]}]})"));
  ASSERT_TRUE(menu.ok()) << menu.error();
  Json back = menu->to_json();
  EXPECT_EQ(back["items"][0]["mnemonic"], "o");
  EXPECT_EQ(back["items"][0]["items"][0]["pageKeys"], true);
  EXPECT_EQ(back["items"][0]["items"][0]["mnemonic"], "B");
  EXPECT_EQ(back["items"][0]["items"][1]["mnemonic"], "U");
  struct Bad {
    const char* mnemonic;
    const char* error;
  } bad[] = {
      {R"("ab")", "invalid menu: \"mnemonic\" must be one letter or digit"},
      {R"("_")", "invalid menu: \"mnemonic\" must be one letter or digit"},
      {"1", "invalid menu: \"mnemonic\" must be a string"},
  };
  for (const auto& c : bad) {
    // The mnemonic is pasted in as raw JSON, quotes included, which lets `1` arrive as a number
    // and reach the type check.
    auto parsed = MenuDescription::parse(Json::parse(
        std::string(R"({"items": [{"kind": "item", "id": "a", "text": "x", "mnemonic": )") + c.mnemonic + "}]}"));
    ASSERT_FALSE(parsed.ok()) << c.mnemonic;
    EXPECT_EQ(parsed.error(), c.error) << c.mnemonic;
  }
}

TEST(Accelerators, ZoomKeysAnswerToTheirTwins) {
  EXPECT_EQ(accelerator_twins("<Primary>equal"), (std::vector<std::string>{"<Primary>plus", "<Primary>KP_Add"}));
  EXPECT_EQ(accelerator_twins("<Primary>minus"), (std::vector<std::string>{"<Primary>KP_Subtract"}));
  EXPECT_EQ(accelerator_twins("<Primary>0"), (std::vector<std::string>{"<Primary>KP_0"}));
  EXPECT_TRUE(accelerator_twins("<Primary>s").empty());
  // The same key has a twin under `<Primary>`, so the modifier decides here, not the key alone.
  EXPECT_TRUE(accelerator_twins("0").empty());
  EXPECT_TRUE(accelerator_twins("<Primary><Alt>1").empty());
}

}  // namespace
}  // namespace ruvo::platform
