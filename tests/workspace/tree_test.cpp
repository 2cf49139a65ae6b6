#include "workspace/tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"
#include "text/json.h"

namespace ruvo::workspace {
namespace {

using testing::TempDir;

// name, then children in brackets: "A[x.md] c[] a.md"
std::string shape(const std::vector<FileNode>& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    if (!out.empty()) out += ' ';
    out += n.name;
    if (n.is_dir) out += "[" + shape(n.children) + "]";
  }
  return out;
}

FileNode node(std::string name) { return FileNode{std::move(name), "", false, {}}; }

TEST(SortNodes, LowerCaseFirstThenBytes) {
  struct Case {
    std::vector<std::string> in;
    std::string out;
  } cases[] = {
      {{"B.md", "a.md"}, "a.md B.md"},
      {{"readme.md", "Readme.md"}, "Readme.md readme.md"},  // bytes break the tie
      {{"\xC3\x89" "a.md", "zz.md", "eb.md"}, "eb.md zz.md \xC3\x89" "a.md"},  // code point order after lower-casing
      {{"\xCE\xA3" "b", "\xCF\x83" "a"}, "\xCF\x83" "a \xCE\xA3" "b"},   // σa < Σb: Σ lower-cases to σ
      {{"a10.md", "a2.md", "A1.md"}, "A1.md a10.md a2.md"},              // no natural number order
  };
  for (const auto& c : cases) {
    std::vector<FileNode> nodes;
    for (const auto& n : c.in) nodes.push_back(node(n));
    sort_nodes(nodes);
    EXPECT_EQ(shape(nodes), c.out);
  }
}

TEST(BuildTree, ListsWhatTheEditorOpensFoldersFirst) {
  TempDir t;
  for (const char* f : {"B.md", "a.md", "c/x.txt", "A/y.json", "Dist/z.md", "notes.MD", "photo.HEIC",
                        "img.PNG", "script.sh", ".hidden.md", ".git/config.md", "node_modules/p/r.md",
                        "dist/d.md", "target/t.md", "deep/er/est/leaf.yml"})
    t.file(f);
  t.dir("empty");
  t.dir("only-unlisted");
  t.file("only-unlisted/x.exe");
  t.link("link.md", t / "a.md");
  t.link("linked-dir", t / "c");
  t.link("loop", t / "loop");
  t.file(std::string("bad\xFF.md"));
  ASSERT_EQ(::mkfifo((t / "pipe.md").c_str(), 0600), 0);

  auto tree = build_tree(t.path());
  ASSERT_TRUE(tree.ok()) << tree.error();
  EXPECT_EQ(shape(tree.value()),
            "A[y.json] c[x.txt] deep[er[est[leaf.yml]]] Dist[z.md] empty[] only-unlisted[] "
            "a.md B.md bad\xEF\xBF\xBD.md img.PNG notes.MD");
  const FileNode& a = tree.value()[0];
  EXPECT_EQ(a.path, t / "A");
  EXPECT_EQ(a.children[0].path, t / "A/y.json");
  EXPECT_TRUE(a.is_dir);
  EXPECT_FALSE(a.children[0].is_dir);
}

TEST(BuildTree, UnlistableRootFails) {
  TempDir t;
  auto r = build_tree(t / "missing");
  EXPECT_EQ(r.error(), "folderReadFailed: No such file or directory (os error 2)");
}

// Compared as text: the page reads the keys in this order (name, path, isDir, children).
TEST(BuildTree, SerialisesWithTheBridgeKeysInRecordOrder) {
  FileNode dir{"d", "/r/d", true, {FileNode{"f.md", "/r/d/f.md", false, {}}}};
  const Json j = dir;
  EXPECT_EQ(j.dump(), R"({"name":"d","path":"/r/d","isDir":true,)"
                      R"("children":[{"name":"f.md","path":"/r/d/f.md","isDir":false,"children":[]}]})");
}

// The answers are written as text without a document; they must read exactly as the document's
// serialisation, escapes and repaired names included.
TEST(BuildTree, JsonTextMatchesTheDocumentSerialisation) {
  TempDir t;
  t.file("Notes/a\"quote\".md");
  t.file("Notes/back\\slash.md");
  t.file("Notes/Deep/tab\there\x01.md");
  t.file("\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80.md");
  t.file("bad\xFF\xC3name.md");  // invalid UTF-8 on disk
  t.file("skip.bin");
  auto tree = build_tree(t.path());
  ASSERT_TRUE(tree.ok()) << tree.error();
  ASSERT_EQ(shape(tree.value()), "Notes[Deep[tab\there\x01.md] a\"quote\".md back\\slash.md] "
                                 "bad\xEF\xBF\xBD\xEF\xBF\xBDname.md \xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80.md");
  // A node whose text was never decoded is repaired the same way by both writers.
  tree->push_back(FileNode{"raw\xC0.md", t / "raw\xC0.md", false, {}});

  const OpenedFolder folder{t.path(), tree.value()};
  EXPECT_EQ(opened_folder_json_text(folder), text::dump_json(Json(folder)));
  EXPECT_EQ(tree_json_text(tree.value()), text::dump_json(Json(tree.value())));
  EXPECT_EQ(tree_json_text({}), "[]");
  EXPECT_EQ(opened_folder_json_text(OpenedFolder{"/r", {}}), R"({"root":"/r","tree":[]})");
}

}  // namespace
}  // namespace ruvo::workspace
