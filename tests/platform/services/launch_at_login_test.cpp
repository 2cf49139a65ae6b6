/*
 * Checks the desktop entry that starts the program at login: how its command line is quoted, how
 * it is switched on and off, and which existing entries count as on. The entry is read back with
 * GLib's own key file and shell parsers, so the quoting is judged by its effect and not by its
 * text. Each case works in a temporary folder.
 */
#include "platform/services/launch_at_login.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ruvo::platform {
namespace {

using testing::TempDir;

// What a session manager would run: the Exec value, field codes undone, split like a shell.
std::vector<std::string> exec_argv(const std::string& entry_path) {
  // An entry that cannot be loaded or split gives an empty list, which cannot equal the expected
  // single argument.
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> out;
  if (g_key_file_load_from_file(file, entry_path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    char* exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr);
    std::string line = exec != nullptr ? exec : "";
    g_free(exec);
    // The search resumes after the percent sign that was kept, so "%%%%" becomes "%%" and not "%".
    // This runs after the key file escapes are undone and before the shell split, the reverse of
    // the order in which the layers are written.
    for (auto at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1)) line.erase(at, 1);
    int argc = 0;
    char** argv = nullptr;
    if (g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) {
      out.assign(argv, argv + argc);
      g_strfreev(argv);
    }
  }
  g_key_file_free(file);
  return out;
}

TEST(LaunchAtLogin, EntryStartsTheExecutableWhateverItsPath) {
  // Each path holds characters that one of the layers treats specially: blanks, dollar signs,
  // quotes, backslashes, percent signs, backticks and shell operators.
  for (std::string exe : {"/opt/ruvo/ruvo", "/home/a b/ruvo", "/x/$HOME/ruvo", "/x/\"q\"/ruvo",
                          "/x/back\\slash/ruvo", "/x/100%/ruvo", "/x/`id`/r;u&v|o", "/x/ü/ruvo"}) {
    TempDir dir;
    LaunchAtLogin autostart(dir / "config/autostart/dev.ruvo.Ruvo.desktop", exe, "Ruvo");
    ASSERT_TRUE(autostart.enable().ok());
    // Exactly one argument is expected, so "/home/a b/ruvo" must not fall apart at its blank.
    EXPECT_EQ(exec_argv(autostart.entry_path()), std::vector<std::string>{exe}) << exe;
    EXPECT_TRUE(autostart.is_enabled());
  }
}

TEST(LaunchAtLogin, EnableDisableRoundTrip) {
  TempDir dir;
  LaunchAtLogin autostart(dir / "autostart/dev.ruvo.Ruvo.desktop", "/usr/bin/ruvo", "Ruvo");
  EXPECT_FALSE(autostart.is_enabled());
  ASSERT_TRUE(autostart.disable().ok()) << "disabling what is off is not an error";

  ASSERT_TRUE(autostart.enable().ok());
  ASSERT_TRUE(autostart.enable().ok()) << "enabling twice";
  EXPECT_TRUE(autostart.is_enabled());
  const std::string entry = dir.read("autostart/dev.ruvo.Ruvo.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
  EXPECT_NE(entry.find("Type=Application"), std::string::npos);
  EXPECT_NE(entry.find("Name=Ruvo"), std::string::npos);

  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(dir.exists("autostart/dev.ruvo.Ruvo.desktop"));
  EXPECT_FALSE(autostart.is_enabled());
}

TEST(LaunchAtLogin, EntriesTheDesktopSwitchedOffOrCannotReadCountAsOff) {
  // In turn: hidden, disabled by the GNOME key, without a command, and not parsable.
  const char* entries[] = {
      "[Desktop Entry]\nType=Application\nExec=ruvo\nHidden=true\n",
      "[Desktop Entry]\nType=Application\nExec=ruvo\nX-GNOME-Autostart-enabled=false\n",
      "[Desktop Entry]\nType=Application\n",
      "not a key file",
  };
  for (const char* text : entries) {
    TempDir dir;
    dir.file("dev.ruvo.Ruvo.desktop", text);
    EXPECT_FALSE(LaunchAtLogin(dir / "dev.ruvo.Ruvo.desktop", "/usr/bin/ruvo", "Ruvo").is_enabled()) << text;
  }
  TempDir dir;
  // The counterpart to the first entry: the value of Hidden decides, not its presence.
  dir.file("dev.ruvo.Ruvo.desktop", "[Desktop Entry]\nType=Application\nExec=ruvo\nHidden=false\n");
  EXPECT_TRUE(LaunchAtLogin(dir / "dev.ruvo.Ruvo.desktop", "/usr/bin/ruvo", "Ruvo").is_enabled());
}

}  // namespace
}  // namespace ruvo::platform
