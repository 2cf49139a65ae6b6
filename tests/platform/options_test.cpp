/*
 * Checks how parse_options turns an argument list, a nullable development setting and a default
 * URL into a result that holds either the parsed options or an error. Arguments are read from left
 * to right, so the outcome depends on where an option stands as well as on which one it is. The
 * cases cover accepted lines, refused lines, the early stop at help and version, the two printed
 * texts, and the choice of development URL.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

namespace ruvo::platform {
namespace {

const std::string kDev = "http://localhost:4200/";

TEST(Options, Accepted) {
  auto plain = parse_options({"a.md", "b.md"}, nullptr, kDev);
  // An ASSERT is used because the lines below dereference the result, which holds no options after
  // an error.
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

  // After "--" nothing is an option any more: "--automation" lands in paths and the flag stays
  // false.
  auto dashed = parse_options({"--", "--automation", "-"}, nullptr, kDev);
  ASSERT_TRUE(dashed.ok());
  EXPECT_FALSE(dashed->automation);
  EXPECT_EQ(dashed->paths, (std::vector<std::string>{"--automation", "-"}));
}

TEST(Options, Refused) {
  // A longer spelling such as --helpful is not taken for --help, and --version accepts no "=1". In
  // {"--bogus", "--help"} the unknown option comes first, so the line fails before --help is
  // reached. With --screenshot one path is accepted above, but two are refused.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--screenshot"}, {"--verbose"}, {"-x"}, {"--helpful"}, {"--version=1"}, {"--bogus", "--help"}, {"--screenshot", "a.png", "one.md", "two.md"}})
    EXPECT_FALSE(parse_options(args, nullptr, kDev).ok()) << args.front();
}

// The first --help or --version is acted on where it stands and the rest of the line is not read,
// as in GNU programs; what comes before it is.
TEST(Options, HelpAndVersion) {
  using Action = ShellOptions::Action;
  const struct {
    std::vector<std::string> args;
    Action action;
  } cases[] = {
      {{"--help"}, Action::help},
      {{"--version"}, Action::version},
      {{"--version", "--help"}, Action::version},
      {{"--help", "--version"}, Action::help},
      {{"notes.md", "--automation", "--version"}, Action::version},
      {{"--version", "--screenshot"}, Action::version},  // the missing FILE is never read
      {{"--help", "--no-such-option"}, Action::help},
      {{"--", "--help"}, Action::run},  // a file called --help
  };
  for (const auto& c : cases) {
    auto parsed = parse_options(c.args, nullptr, kDev);
    ASSERT_TRUE(parsed.ok()) << c.args.front() << ": " << parsed.error();
    EXPECT_EQ(parsed->action, c.action) << c.args.front() << " " << c.args.back();
  }
  EXPECT_EQ(parse_options({"a.md"}, nullptr, kDev)->action, Action::run);
}

TEST(Options, HelpAndVersionText) {
  // Compares just the text before the first newline, so later lines of the version text can change
  // freely.
  EXPECT_EQ(version_text("0.2.0").substr(0, version_text("0.2.0").find('\n')), "ruvo 0.2.0");
  const std::string help = help_text();
  EXPECT_TRUE(help.starts_with("Usage: ruvo [OPTION]... [PATH]...\n"));
  for (const char* option : {"--screenshot FILE", "--automation", "--help", "--version", "RUVO_DEV_URL"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Options, DevelopmentServer) {
  // "1" selects the default URL passed as third argument, another non-empty value is used as the
  // URL itself, and an empty string counts as unset.
  EXPECT_EQ(parse_options({}, "1", kDev)->dev_url, kDev);
  EXPECT_EQ(parse_options({}, "http://127.0.0.1:9000/", kDev)->dev_url, "http://127.0.0.1:9000/");
  EXPECT_TRUE(parse_options({}, "", kDev)->dev_url.empty());
}

}  // namespace
}  // namespace ruvo::platform
