#include "workspace/extensions.h"

#include <gtest/gtest.h>

namespace ruvo::workspace {
namespace {

TEST(Extensions, RulesOfTheLastComponent) {
  struct Case {
    std::string path;
    bool text;
    bool binary;
  } cases[] = {
      {"/d/a.md", true, false},
      {"/d/a.tar.md", true, false},
      {"/d/NOTES.MD", true, false},
      {"/d/a.Markdown", true, false},
      {"/d/.md", false, false},       // a hidden name with no other dot has no extension
      {"/d/..md", true, false},       // but one with another dot does
      {"/d/README", false, false},
      {"/d/a.", false, false},        // the empty extension matches nothing
      {"/d/a.md.bak", false, false},
      {"/d/x.md/b", false, false},    // only the last component counts
      {"/d.md/b", false, false},
      {"/d/p.JPEG", false, true},
      {"/d/photo.HEIC", false, false},
      {"/d/a.PDF", false, true},
      {"/d/a.m\xC3\xA4", false, false},
      {"/d/a.\xFFmd", false, false},  // not valid UTF-8
      {"/d/a.\xC4\xB0md", false, false},  // only ASCII letters fold
      {"/d/a.yml/", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extension_in(c.path, kTextExtensions), c.text) << c.path;
    EXPECT_EQ(extension_in(c.path, kBinaryExtensions), c.binary) << c.path;
  }
}

}  // namespace
}  // namespace ruvo::workspace
