#include "workspace/scope.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace ruvo::workspace {
namespace {

using testing::TempDir;

// root/w is the workspace; root/outside lies beyond it.
struct ScopeFixture : ::testing::Test {
  ScopeFixture() {
    t.file("w/a.md", "a");
    t.dir("w/sub");
    t.file("outside/secret.md", "s");
    t.link("w/in_link.md", t / "w/a.md");
    t.link("w/out_link.md", t / "outside/secret.md");
    t.link("w/dangling.md", t / "w/missing.md");
    t.link("w/dir_link", t / "outside");
    t.link("w/sub_link", "sub");  // relative, stays inside
  }
  TempDir t;
};

TEST_F(ScopeFixture, AuthorizeInsideTheRoot) {
  const std::optional<Path> root = t / "w";
  struct Case {
    std::string path;
    std::string expected;  // a path, or an error text
  } cases[] = {
      {"w/a.md", "absoluteRequired"},
      {"", "absoluteRequired"},
      {t / "w/sub/../a.md", "parentRef"},  // even though it would resolve inside
      {t / "w/a.md", t / "w/a.md"},
      {t / "w", t / "w"},  // the root itself passes
      {t / "w/", t / "w"},
      {t.path() + "//w//./a.md", t / "w/a.md"},
      {t / "w/new.md", t / "w/new.md"},  // not there yet: resolved through its folder
      {t / "w/sub_link/new.md", t / "w/sub/new.md"},
      {t / "w/in_link.md", t / "w/a.md"},
      {t / "w/out_link.md", "outside"},
      {t / "w/dir_link/secret.md", "outside"},
      {t / "w/dir_link/new.md", "outside"},
      {t / "w/dangling.md", "dangling"},
      {t / "w/missing/new.md", "resolveFailed: No such file or directory (os error 2)"},
      // A file as the folder resolves like a folder; creating below it fails later, on the disk.
      {t / "w/a.md/x.md", t / "w/a.md/x.md"},
      {t / "wx/a.md", "resolveFailed: No such file or directory (os error 2)"},
      {t / "outside/secret.md", "outside"},
      {t / "w/sub\0/x.md", "resolveFailed: Invalid argument (os error 22)"},
  };
  cases[std::size(cases) - 1].path = t / std::string("w/sub\0/x.md", 11);
  for (const auto& c : cases) {
    auto r = authorize_path(c.path, root, std::nullopt);
    EXPECT_EQ(r.ok() ? r.value() : r.error(), c.expected) << c.path;
  }
}

TEST_F(ScopeFixture, ANulInTheLastNameNeverReachesTheDisk) {
  // The new name keeps its NUL: every later system call refuses it whole instead of cutting it.
  const std::string with_nul = t / std::string("w/a.md\0.md", 10);
  auto r = authorize_path(with_nul, t / "w", std::nullopt);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), with_nul);
}

TEST_F(ScopeFixture, SingleDocumentScope) {
  const std::optional<Path> file = t / "w/a.md";
  EXPECT_EQ(authorize_path(t / "w/a.md", std::nullopt, file).value(), t / "w/a.md");
  EXPECT_EQ(authorize_path(t / "w/in_link.md", std::nullopt, file).value(), t / "w/a.md");
  EXPECT_EQ(authorize_path(t / "w/sub/b.md", std::nullopt, file).error(), "outside");
  EXPECT_EQ(authorize_path(t / "w", std::nullopt, file).error(), "outside");
  EXPECT_EQ(authorize_path(t / "w/a.md", std::nullopt, std::nullopt).error(), "noWorkspace");
  // Checks run in order: the text first, then the scope.
  EXPECT_EQ(authorize_path("rel.md", std::nullopt, std::nullopt).error(), "absoluteRequired");
  EXPECT_EQ(authorize_path("/a/../b", std::nullopt, std::nullopt).error(), "parentRef");
}

// A document opened by itself, w/a.md, reads the pictures in its own folder and below, and nothing
// else beyond itself.
TEST_F(ScopeFixture, ImagesBesideADocumentOpenedByItself) {
  t.file("w/p.png", "P");
  t.file("w/sub/deep/q.JPEG", "Q");
  t.file("w/b.md", "B");
  t.file("w/doc.pdf", "%PDF");
  t.file("outside/far.png", "F");
  t.file("outside/p.png", "O");
  t.link("w/out.png", t / "outside/far.png");
  t.link("w/dir_out", t / "outside");
  t.link("w/in.png", t / "w/sub/deep/q.JPEG");
  t.link("w/disguised.png", t / "w/b.md");  // a picture's name on a text file
  t.dir("w/folder.png");
  const Scope single{std::nullopt, t / "w/a.md"};
  struct Case {
    std::string path;
    std::string expected;  // the path the read would use, or an error text
  } cases[] = {
      {t / "w/p.png", t / "w/p.png"},
      {t / "w/sub/deep/q.JPEG", t / "w/sub/deep/q.JPEG"},
      {t / "w/in.png", t / "w/sub/deep/q.JPEG"},
      {t / "w/folder.png", t / "w/folder.png"},  // the read itself answers isDirectory
      {t / "w/a.md", t / "w/a.md"},              // the document itself, as before
      {t / "w/b.md", "outside"},
      {t / "w/doc.pdf", "outside"},
      {t / "w/disguised.png", "outside"},
      {t / "w/out.png", "outside"},
      {t / "w/dir_out/p.png", "outside"},
      {t / "outside/p.png", "outside"},
      {t / "w/sub/../p.png", "parentRef"},
      {t / "w/../outside/p.png", "parentRef"},
      {"w/p.png", "absoluteRequired"},
      {t / "w/missing.png", t / "w/missing.png"},  // the read answers notFound
  };
  for (const auto& c : cases) {
    auto r = authorize_read(c.path, single);
    EXPECT_EQ(r.ok() ? r.value().path : r.error(), c.expected) << c.path;
  }
  // The widening is for a document on its own: a folder session keeps exactly its folder.
  EXPECT_EQ(authorize_read(t / "outside/p.png", Scope{t / "w", t / "w/a.md"}).error(), "outside");
  EXPECT_EQ(authorize_read(t / "w/p.png", Scope{}).error(), "noWorkspace");
  // Writing goes through the unchanged scope, which refuses the picture beside the document.
  EXPECT_EQ(authorize_located(t / "w/p.png", std::nullopt, t / "w/a.md").error(), "outside");
}

TEST_F(ScopeFixture, ResolveForCheck) {
  EXPECT_EQ(resolve_for_check(t / "w/in_link.md").value(), t / "w/a.md");
  EXPECT_EQ(resolve_for_check(t / "w/dangling.md").error(), "dangling");
  EXPECT_EQ(resolve_for_check(t / "w/brand-new.md").value(), t / "w/brand-new.md");
  EXPECT_EQ(resolve_for_check("/").value(), "/");
}

}  // namespace
}  // namespace ruvo::workspace
