/*
 * Checks the path helpers on plain strings that need not exist on disk: finding parent references,
 * testing containment, splitting off the last name and joining.
 */
#include "workspace/paths.h"

#include <gtest/gtest.h>

namespace ruvo::workspace::paths {
namespace {

TEST(Paths, ParentReferencesAreJudgedOnTheText) {
  struct Case {
    const char* path;
    bool parent_ref;
  } cases[] = {
      {"/a/b/../c", true}, {"/..", true},    {"/a/..", true},     {"/a/../", true},
      {"/a/..b", false},   {"/a/b..", false}, {"/a/.../b", false}, {"/a/./b", false},
  };
  // Only a component that is exactly two dots counts, so /a/..b and /a/.../b are not parent
  // references.
  for (const auto& c : cases) EXPECT_EQ(has_parent_ref(c.path), c.parent_ref) << c.path;
}

TEST(Paths, WithinComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* base;
    bool within;
  } cases[] = {
      {"/a/b", "/a/b", true},     {"/a/b/", "/a/b", true},   {"/a/b/c", "/a/b", true},
      {"/a/bc", "/a/b", false},   {"/a", "/a/b", false},     {"/x/a/b", "/a/b", false},
      {"/anything", "/", true},   {"/", "/", true},          {"/a//b", "/a/b", true},
      {"/A/b", "/a/b", false},  // no case folding
  };
  // /a/bc begins with the text /a/b but is another entry, so a bare prefix test would give the
  // wrong answer.
  for (const auto& c : cases) EXPECT_EQ(is_within(c.path, c.base), c.within) << c.path << " in " << c.base;
}

TEST(Paths, SplitAndName) {
  auto s = split_last("/a/b/c.md");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->parent, "/a/b");
  EXPECT_EQ(s->name, "c.md");
  s = split_last("/top.md");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->parent, "/");
  s = split_last("/a/b/");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "b");
  // The root has no last component, so there is nothing to split off, even when it is written as
  // //.
  EXPECT_FALSE(split_last("/"));
  EXPECT_FALSE(split_last("//"));

  EXPECT_EQ(file_name("/a/b.md"), "b.md");
  EXPECT_EQ(file_name("/a/b.md/"), "b.md");
  EXPECT_EQ(file_name("/a/b.md/."), "b.md");
  EXPECT_EQ(file_name("/"), "");
  EXPECT_EQ(join("/", "a"), "/a");
  EXPECT_EQ(join("/a", "b"), "/a/b");
}

}  // namespace
}  // namespace ruvo::workspace::paths
