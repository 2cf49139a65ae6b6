/*
 * Checks how a capability text is parsed and how the result answers whether a window may run a
 * command. Some cases use the text built into the program, which embedded() parses afresh for each
 * of them; others use small JSON texts to try the parser itself. A platform command has the form
 * group:operation and needs both its window and its operation listed, while core commands, which
 * have no colon, pass without being listed.
 */
#include "platform/capabilities.h"

#include <gtest/gtest.h>

#include "platform/app_config.h"

namespace ruvo::platform {
namespace {

Capabilities embedded() {
  auto parsed = Capabilities::parse(embedded_capabilities());
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return std::move(parsed).value();
}

// Every platform command the UI is promised must pass the shipped capability file, and every
// operation the permission table leaves out must be refused.
TEST(Capabilities, ShippedFileAllowsTheContractAndRefusesTheRest) {
  // Permission is given per operation, not per group: window:close passes while window:set_title
  // is refused, and clipboard:write_text passes while clipboard:read_text does not.
  const Capabilities caps = embedded();
  for (const char* allowed :
       {"dialog:open", "dialog:save", "dialog:message", "clipboard:write_text", "store:load", "store:get",
        "store:set", "store:has", "store:delete", "store:clear", "store:reset", "store:reload", "store:save",
        "store:keys", "store:values", "store:entries", "store:length", "menu:set_app_menu", "menu:set_enabled",
        "menu:get_app_menu", "window:close", "window:destroy", "window:toggle_maximize", "window:inner_size",
        "window:outer_size", "window:outer_position", "window:is_maximized", "window:is_fullscreen",
        "window:is_visible", "window:is_focused", "window:is_decorated", "window:title", "window:scale_factor",
        "window:theme", "window_state:filename", "window_state:save", "window_state:restore", "autostart:enable",
        "autostart:disable", "autostart:is_enabled", "process:restart", "updater:check",
        "updater:download_and_install", "updater:download", "updater:install", "drafts:write", "drafts:list",
        "drafts:read", "drafts:remove", "history:list", "history:read", "history:remove", "history:keep",
        "history:configure", "appearance:color_scheme", "opener:open_url", "print:print", "print:next_to_file", "app:version", "app:name",
        "app:identifier", "event:listen", "event:unlisten"})
    EXPECT_TRUE(caps.allows("main", allowed)) << allowed;
  for (const char* refused :
       {"dialog:ask", "dialog:confirm", "clipboard:write_image", "clipboard:read_text", "clipboard:read_image",
        "process:exit", "window:set_title", "window:set_size", "window:minimize", "window:show", "fs:read_file",
        "shell:open", "opener:open_path", "http:fetch", "print:page_setup", "history:write"})
    EXPECT_FALSE(caps.allows("main", refused)) << refused;
}

TEST(Capabilities, CoreCommandsPassAndOtherWindowsGetNothing) {
  const Capabilities caps = embedded();
  EXPECT_TRUE(caps.allows("main", "read_file_binary"));
  EXPECT_TRUE(caps.allows("", "pty_create"));  // core commands are not the capability's business
  // The same command is allowed for "main", so it is the window that decides here: neither an
  // empty name nor an unlisted one gets a platform command.
  EXPECT_FALSE(caps.allows("", "store:get"));
  EXPECT_FALSE(caps.allows("settings", "store:get"));
}

// Names are compared as whole texts: no prefix, case folding or trimming lets a refused call in.
TEST(Capabilities, OddNamesAreRefused) {
  const Capabilities caps = embedded();
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length, so the last name has eleven characters including the zero
  // byte. As a plain C string it would end there and read as the allowed "store:get".
  for (std::string_view odd : {":"sv, "store:"sv, ":get"sv, "STORE:GET"sv, "store:get "sv, " store:get"sv,
                               "store:get\n"sv, "store::get"sv, "store:get:x"sv, "store:ge"sv,
                               "store:get\0x"sv})
    EXPECT_FALSE(caps.allows("main", odd)) << odd;
}

TEST(Capabilities, MalformedFilesAreErrors) {
  // The texts fail at different depths: no JSON at all, an array at the top, one of the two keys
  // absent, a text where a list belongs, and a list element that is not a text.
  for (const char* text : {"", "[]", "{\"windows\": [\"main\"]}", "{\"permissions\": {}}",
                           "{\"windows\": \"main\", \"permissions\": {}}",
                           "{\"windows\": [\"main\"], \"permissions\": {\"store\": \"get\"}}",
                           "{\"windows\": [1], \"permissions\": {}}",
                           "{\"windows\": [\"main\"], \"permissions\": {\"store\": [true]}}"})
    EXPECT_FALSE(Capabilities::parse(text).ok()) << text;
  // The smallest text with both keys filled. It shows that the ones above fail because of their
  // defects, and that an operation not listed is refused even when its group is present.
  auto minimal = Capabilities::parse(R"({"windows": ["main"], "permissions": {"store": ["get"]}})");
  ASSERT_TRUE(minimal.ok());
  EXPECT_TRUE(minimal->allows("main", "store:get"));
  EXPECT_FALSE(minimal->allows("main", "store:set"));
}

TEST(Capabilities, RefusalNamesTheCommand) { EXPECT_EQ(not_allowed("process:exit"), "process:exit not allowed"); }

}  // namespace
}  // namespace ruvo::platform
