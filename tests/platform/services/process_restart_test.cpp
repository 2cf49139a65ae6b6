/*
 * Checks that a restart keeps the process and its arguments but drops open descriptors. A helper
 * program restarts itself, and its output before and after is compared.
 */
#include "platform/services/process_restart.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace ruvo::platform {
namespace {

TEST(ProcessRestart, SameProcessSameArgumentsNoInheritedDescriptors) {
  // A blank, an empty argument, a non-ASCII letter and a tab would be lost if the arguments were
  // joined and split again.
  const char* argv[] = {RUVO_RESTART_PROBE, "two words", "", "ü", "--flag=a\tb", nullptr};
  char* out = nullptr;
  int status = 0;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                           nullptr, &status, &error))
      << (error ? error->message : "");
  std::string text = out;
  g_free(out);
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << text;

  auto first = text.find("first pid=");
  auto second = text.find("second pid=");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  // The offsets are the lengths of "first pid=" (10) and "second pid=" (11); std::stoi stops at
  // the line end.
  EXPECT_EQ(std::stoi(text.substr(first + 10)), std::stoi(text.substr(second + 11))) << "a new process, not exec";
  EXPECT_NE(text.find("fd open=0"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("arg[") + RUVO_RESTART_PROBE + "]\narg[two words]\narg[]\narg[ü]\narg[--flag=a\tb]\n"),
            std::string::npos)
      << text;
}

TEST(ProcessRestart, ImageOfTheRunningTest) {
  auto image = current_program_image();
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_TRUE(image->executable.ends_with("ruvo_platform_services_tests")) << image->executable;
  ASSERT_FALSE(image->argv.empty());
}

}  // namespace
}  // namespace ruvo::platform
