/*
 * Parses the configuration embedded in the program and pins the values it ships with, then feeds
 * the same parser broken and minimal texts. A change to the shipped configuration must be matched
 * here.
 */
#include "platform/app_config.h"

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

TEST(AppConfig, ShippedConfiguration) {
  auto config = parse_app_config(embedded_app_config());
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->product_name, "Ruvo");
  EXPECT_EQ(config->version, "0.2.0");
  EXPECT_EQ(config->identifier, "dev.ruvo.Ruvo");
  EXPECT_EQ(config->dev_url, "http://localhost:4200/");
  // Windows are looked up by label, and an unknown label gives null, so the pointer is checked
  // before its fields are read.
  const WindowConfig* main = config->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title, "Ruvo");
  EXPECT_EQ(main->width, 1100);
  EXPECT_EQ(main->height, 760);
  EXPECT_FALSE(main->visible);  // shown by the setup step, after the saved geometry
  EXPECT_TRUE(main->focus && main->resizable && main->closable && main->decorations);
  EXPECT_FALSE(main->fullscreen || main->maximized || main->always_on_top);
  EXPECT_EQ(config->icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                     "icons/icon.icns", "icons/icon.ico"}));
  ASSERT_EQ(config->updater.endpoints.size(), 1u);
  // Only the scheme and the file name are fixed, so the host can change without touching this
  // test.
  EXPECT_TRUE(config->updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(config->updater.endpoints[0].ends_with("/latest.json"));
  EXPECT_EQ(config->updater.pubkey.size(), 152u);
}

// Wrong types are errors even deep inside, such as a width given as text.
TEST(AppConfig, Malformed) {
  for (const char* text : {"", "[]", "{}", R"({"identifier": 7})",
                           R"({"identifier": "x", "app": {"windows": [{"width": "wide"}]}})"})
    EXPECT_FALSE(parse_app_config(text).ok()) << text;
  // The identifier alone is enough; without a window list, the lookup finds nothing.
  auto minimal = parse_app_config(R"({"identifier": "x.y.Z"})");
  ASSERT_TRUE(minimal.ok());
  EXPECT_EQ(minimal->window("main"), nullptr);
}

}  // namespace
}  // namespace ruvo::platform
