/*
 * Checks the file that keeps one record per window name: saving one window must leave the others
 * alone, and unusable records or files must read as no state.
 */
#include "platform/services/window_state_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ruvo::platform {
namespace {

using testing::TempDir;

TEST(WindowStateFile, RoundTripKeepsOtherWindows) {
  TempDir dir;
  dir.file("window-state.json", R"({"other": {"width": 300, "height": 200}})");
  WindowStateFile file(dir / "window-state.json");
  EXPECT_FALSE(file.load("main"));

  // A negative coordinate is valid, so y = -20 has to survive the round trip.
  WindowState placed{.width = 900, .height = 600, .x = 40, .y = -20, .maximized = true, .fullscreen = false,
                     .decorated = false};
  ASSERT_TRUE(file.save("main", placed).ok());
  EXPECT_EQ(file.load("main"), placed);
  EXPECT_EQ(file.load("other"), (WindowState{.width = 300, .height = 200}));

  // Has no position. Saving it must replace the whole record: an x left over from the first save
  // would bring back the old place.
  WindowState unplaced{.width = 1100, .height = 760, .fullscreen = true};
  ASSERT_TRUE(file.save("main", unplaced).ok());
  EXPECT_EQ(file.load("main"), unplaced);
  EXPECT_FALSE(Json::parse(dir.read("window-state.json"))["main"].contains("x"));
}

TEST(WindowStateFile, UnusableRecordsAreIgnored) {
  // Width and height must both be present, whole and positive; 40000 is refused as too large.
  const Json unusable[] = {
      Json::array(), Json{{"height", 600}}, Json{{"width", 0}, {"height", 600}},
      Json{{"width", 800}, {"height", -5}}, Json{{"width", "800"}, {"height", 600}},
      Json{{"width", 800.5}, {"height", 600}}, Json{{"width", 40000}, {"height", 600}},
  };
  for (const Json& record : unusable) EXPECT_FALSE(window_state_from_json(record)) << record.dump();

  // Half a position is no position; wrongly typed flags keep their defaults.
  auto partial = window_state_from_json({{"width", 800}, {"height", 600}, {"x", 5}, {"decorated", "no"}});
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->x);
  EXPECT_FALSE(partial->y);
  EXPECT_TRUE(partial->decorated);
}

TEST(WindowStateFile, DamagedFileIsNoStateAndIsReplacedOnSave) {
  TempDir dir;
  // Cut off in the middle of a number, as after an interrupted write.
  dir.file("window-state.json", "{\"main\": {\"width\": 8");
  WindowStateFile file(dir / "window-state.json");
  EXPECT_FALSE(file.load("main"));
  ASSERT_TRUE(file.save("main", {.width = 640, .height = 480}).ok());
  EXPECT_EQ(file.load("main"), (WindowState{.width = 640, .height = 480}));
}

}  // namespace
}  // namespace ruvo::platform
