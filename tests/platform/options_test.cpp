#include "platform/options.h"

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

const std::string kDev = "http://localhost:4200/";

TEST(Options, Accepted) {
  auto plain = parse_options({"a.md", "b.md"}, nullptr, kDev);
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->automation);
  EXPECT_FALSE(plain->screenshot);
  EXPECT_EQ(plain->paths, (std::vector<std::string>{"a.md", "b.md"}));
  EXPECT_TRUE(plain->dev_url.empty());

  auto shot = parse_options({"--screenshot", "out.png", "notes.md"}, nullptr, kDev);
  ASSERT_TRUE(shot.ok());
  EXPECT_EQ(*shot->screenshot, "out.png");
  EXPECT_EQ(shot->paths, std::vector<std::string>{"notes.md"});

  auto automation = parse_options({"--automation"}, nullptr, kDev);
  ASSERT_TRUE(automation.ok());
  EXPECT_TRUE(automation->automation);

  auto dashed = parse_options({"--", "--automation", "-"}, nullptr, kDev);
  ASSERT_TRUE(dashed.ok());
  EXPECT_FALSE(dashed->automation);
  EXPECT_EQ(dashed->paths, (std::vector<std::string>{"--automation", "-"}));
}

TEST(Options, Refused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--screenshot"}, {"--verbose"}, {"-x"}, {"--screenshot", "a.png", "one.md", "two.md"}})
    EXPECT_FALSE(parse_options(args, nullptr, kDev).ok()) << args.front();
}

TEST(Options, DevelopmentServer) {
  EXPECT_EQ(parse_options({}, "1", kDev)->dev_url, kDev);
  EXPECT_EQ(parse_options({}, "http://127.0.0.1:9000/", kDev)->dev_url, "http://127.0.0.1:9000/");
  EXPECT_TRUE(parse_options({}, "", kDev)->dev_url.empty());
}

}  // namespace
}  // namespace ruvo::platform
