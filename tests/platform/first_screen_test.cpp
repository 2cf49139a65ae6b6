/*
 * Runs small markdown texts, settings files and paths through the first-screen functions and
 * checks the strings they return. The block tests cut the preview's blocks out of the markup and
 * compare them whole, while the others search the markup for pieces that must or must not be
 * there. The tests share no state and can run in any order. The last one splices the markup into
 * the page at RUVO_UI_INDEX, so it needs that file as well. Class names and attribute order are
 * matched literally, so a change to the markup has to be made here too.
 */
#include "platform/first_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/content_policy.h"
#include "text/utf8.h"

namespace ruvo::platform {
namespace {

// The preview's part of the markup: what stands in for the rendered blocks.
std::string blocks_of(std::string_view markup) {
  const std::string_view open = "<div class=\"ruvo-launch-blocks\">";
  const std::size_t start = markup.find(open);
  // A text no case expects: a missing preview must not look like a preview with no blocks, which
  // is the empty string.
  if (start == std::string_view::npos) return "(no preview)";
  // A code block closes with a div of its own, so the footer that follows is what marks the end of
  // the blocks.
  const std::size_t end = markup.find("</div></div></div><div class=\"ruvo-launch-footer\">", start);
  // Copies the bytes, because blocks() passes in a result that is gone once its call ends. Without
  // the closing run the count is too large and substr stops at the end of the markup, so the
  // comparison fails and shows the tail.
  return std::string(markup.substr(start + open.size(), end - start - open.size()));
}

// The default look has to include the preview, or every case would get the text for a missing one.
std::string blocks(std::string_view text) { return blocks_of(first_screen_markup("a.md", text, {})); }

TEST(FirstScreen, DrawsTheCommonBlocksAsThePreviewDoes) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Neighbouring cases differ in one detail that changes the result. A blank line between list
  // items wraps each in a paragraph, two spaces before a line break make it a hard one, and a list
  // that begins at 3 keeps its start number. A hash without a space after it stays text.
  const Case cases[] = {
      {"# Title", "<h1>Title</h1>\n"},
      {"## Closed ##", "<h2>Closed</h2>\n"},
      {"#hashtag", "<p>#hashtag</p>\n"},
      {"Title\n===", "<h1>Title</h1>\n"},
      {"Sub\n---", "<h2>Sub</h2>\n"},
      {"one\ntwo\n\nthree", "<p>one\ntwo</p>\n<p>three</p>\n"},
      {"*em*, **strong**, `a < b`, _under_", "<p><em>em</em>, <strong>strong</strong>, <code>a &lt; b</code>, <em>under</em></p>\n"},
      {"snake_case_name and 2 * 3 * 4", "<p>snake_case_name and 2 * 3 * 4</p>\n"},
      {"\\*not em\\*", "<p>*not em*</p>\n"},
      {"hard  \nbreak", "<p>hard<br>\nbreak</p>\n"},
      {"> quoted\nlazy line", "<blockquote>\n<p>quoted\nlazy line</p>\n</blockquote>\n"},
      {"> ### In a quote\n>\n> text", "<blockquote>\n<h3>In a quote</h3>\n<p>text</p>\n</blockquote>\n"},
      {"- a\n- b\n  more", "<ul>\n<li>a</li>\n<li>b\nmore</li>\n</ul>\n"},
      {"- a\n\n- b", "<ul>\n<li><p>a</p></li>\n<li><p>b</p></li>\n</ul>\n"},
      {"3. three\n4. four", "<ol start=\"3\">\n<li>three</li>\n<li>four</li>\n</ol>\n"},
      {"- outer\n  - inner", "<ul>\n<li>outer\n<ul>\n<li>inner</li>\n</ul></li>\n</ul>\n"},
      {"```rust\nfn main() {}\n```",
       "<div class=\"ruvo-launch-code\"><div class=\"ruvo-launch-code-head\"><span>rust</span>"
       "<span class=\"ruvo-launch-copy\">&nbsp;</span></div><pre><code>fn main() {}\n</code></pre></div>\n"},
      {"~~~\n<b>\n~~~", "<div class=\"ruvo-launch-code\"><div class=\"ruvo-launch-code-head\"><span>text</span>"
                        "<span class=\"ruvo-launch-copy\">&nbsp;</span></div><pre><code>&lt;b&gt;\n</code></pre></div>\n"},
      {"    indented", "<pre><code>indented\n</code></pre>\n"},
      {"***", "<hr>\n"},
      {"[the text](https://example.com/x \"t\")", "<p><a>the text</a></p>\n"},
      {"before ![a picture](p.png) after", "<p>before  after</p>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(blocks(c.text), c.expected) << c.text;
}

// A block the first screen does not draw ends its blocks there: what follows would stand where
// the preview will not put it.
TEST(FirstScreen, StopsAtABlockItDoesNotDraw) {
  // The second heading is one it could draw, so its absence shows that drawing stopped at the
  // table.
  EXPECT_EQ(blocks("# A\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\n# B"), "<h1>A</h1>\n");
  EXPECT_EQ(blocks("---\ntitle: x\n---\n# A"), "");  // front matter: the preview's own table
}

// Nothing of the document becomes markup: no element, no attribute, no address of its own.
TEST(FirstScreen, EscapesEverythingTheDocumentHolds) {
  // Puts markup in each place the text is handled differently: a heading, a line that begins with
  // a tag, a link's target, quotes and an entity, a fence's language and the code inside it.
  const std::string text =
      "# <script>alert(1)</script>\n"
      "<img src=x onerror=alert(1)>\n\n"
      "[link](javascript:alert(1)) \"quoted\" 'single' &amp;\n"
      "```\"><svg onload=alert(1)>\n</code></pre><script>x</script>\n```\n";
  // The file name is drawn as well, so it gets the same treatment as the text.
  const std::string markup = first_screen_markup("<b onclick=x>.md", text, {});
  // The first screen writes svg elements and tags that begin with b itself, so these two are
  // searched for with what follows the name.
  for (const char* forbidden : {"<script", "<img", "<svg onload", "<b "})
    EXPECT_EQ(markup.find(forbidden), std::string::npos) << forbidden;
  // Only the blocks are searched: the editor pane shows the source, where the address rightly
  // stands as plain text.
  EXPECT_EQ(blocks_of(markup).find("javascript:"), std::string::npos);  // a link shows its text only
  EXPECT_NE(markup.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(markup.find("&lt;b onclick=x&gt;.md"), std::string::npos);
  EXPECT_NE(markup.find("&quot;quoted&quot; &#39;single&#39; &amp;amp;"), std::string::npos);
  // Every element and attribute is one the first screen writes itself.
  const std::set<std::string> tags{"div", "span", "svg", "path", "h1", "h2", "h3", "h4", "h5", "h6", "p", "em",
                                   "strong", "code", "pre", "a", "br", "hr", "ul", "ol", "li", "blockquote"};
  // No href, src, style or event handler is in this list, so a new attribute has to be added here
  // on purpose.
  const std::set<std::string> attributes{"id", "aria-hidden", "data-theme", "data-view-mode", "class", "start",
                                         "width", "height", "viewBox", "fill", "stroke", "stroke-width",
                                         "stroke-linecap", "stroke-linejoin", "d"};
  // A name must follow the opening bracket directly, so closing tags are skipped. Group 1 is the
  // name in both patterns.
  const std::regex tag(R"(<([a-z0-9]+)([^>]*)>)"), attribute(R"(([a-zA-Z-]+)="[^"<>]*")");
  for (auto it = std::sregex_iterator(markup.begin(), markup.end(), tag); it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(tags.contains((*it)[1].str())) << it->str();
    // The iterator below points into this string, so it needs a name that lives as long as the
    // loop.
    const std::string rest = (*it)[2].str();
    for (auto a = std::sregex_iterator(rest.begin(), rest.end(), attribute); a != std::sregex_iterator(); ++a)
      EXPECT_TRUE(attributes.contains((*a)[1].str())) << it->str();
  }
}

TEST(FirstScreen, TheEditorsLinesAreTheTopOfTheText) {
  std::string text;
  for (int i = 1; i <= 400; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::string markup = first_screen_markup("a.md", text, {});
  // The closing div right after the text also shows that the carriage return was taken off the
  // line.
  EXPECT_NE(markup.find("<span class=\"ruvo-launch-number\">150</span>line 150</div>"), std::string::npos);
  // The brackets limit the search to the line numbers.
  EXPECT_EQ(markup.find(">151<"), std::string::npos);
  EXPECT_EQ(markup.find('\r'), std::string::npos);
  // A last line break starts an empty last line, as in the editor.
  const std::string two = first_screen_markup("a.md", "a\n", {});
  EXPECT_NE(two.find("<span class=\"ruvo-launch-number\">2</span></div>"), std::string::npos);
  EXPECT_EQ(two.find(">3<"), std::string::npos);
  // Bytes that are not UTF-8 show as U+FFFD, like the editor shows them.
  EXPECT_NE(first_screen_markup("a.md", "ok \xff\xfe end", {}).find("ok \xEF\xBF\xBD\xEF\xBF\xBD end"), std::string::npos);
  // A screen 900 px high shows 50 lines of 18 px at most: the rest is not laid out.
  FirstScreenLook screen;
  screen.screen_height = 900;
  const std::string fitted = first_screen_markup("a.md", text, screen);
  // 900 / 18 gives 50 whole lines, and one more is drawn: 51 is there, 52 is not.
  EXPECT_NE(fitted.find(">51</span>"), std::string::npos);
  EXPECT_EQ(fitted.find(">52</span>"), std::string::npos);
  // One very long line is cut where the screen is surely full, between two characters.
  std::string wide;
  // Two bytes each, so the line is 40000 bytes and a cut at an odd offset would split a character.
  for (int i = 0; i < 20000; ++i) wide += "\xC3\xA9";  // é
  const std::string cut = first_screen_markup("a.md", wide, screen);
  // The bound is 20400 + 8192 = 28592 bytes, less than the line itself, so an uncut line cannot
  // pass.
  EXPECT_LT(cut.size(), 51 * 400 + 8 * 1024);
  EXPECT_TRUE(text::is_valid_utf8(cut));
  // Only the head of a long document is read, and the markup stays small.
  EXPECT_LT(first_screen_markup("a.md", std::string(8 * 1024 * 1024, 'x'), {}).size(), 3 * kFirstScreenBytes);
}

TEST(FirstScreen, ShowsThePanesOfTheStoredView) {
  const std::string split = first_screen_markup("a.md", "# A", {FirstScreenTheme::dark, FirstScreenView::split});
  EXPECT_NE(split.find("data-theme=\"ruvo-dark\" data-view-mode=\"split\""), std::string::npos);
  EXPECT_NE(split.find("ruvo-launch-editor"), std::string::npos);
  EXPECT_NE(split.find("ruvo-launch-rule"), std::string::npos);
  EXPECT_NE(split.find("<h1>A</h1>"), std::string::npos);

  const std::string editor = first_screen_markup("a.md", "# A", {FirstScreenTheme::light, FirstScreenView::editor});
  EXPECT_NE(editor.find("ruvo-launch-editor"), std::string::npos);
  EXPECT_EQ(editor.find("ruvo-launch-preview"), std::string::npos);

  const std::string preview = first_screen_markup("a.md", "# A", {FirstScreenTheme::light, FirstScreenView::preview});
  EXPECT_EQ(preview.find("ruvo-launch-editor"), std::string::npos);
  EXPECT_NE(preview.find("<h1>A</h1>"), std::string::npos);
}

TEST(FirstScreen, TakesItsLookFromTheStoredSettings) {
  struct Case {
    const char* file;
    std::optional<FirstScreenLook> look;
  };
  using T = FirstScreenTheme;
  using V = FirstScreenView;
  // An empty file, a missing section or an unknown view gives the default look. No look at all is
  // the answer for JSON that is broken or has the wrong shape, and for settings only the page can
  // apply. A zoom passes only as the number 1, not as a string.
  const Case cases[] = {
      {"", FirstScreenLook{}},
      {"{}", FirstScreenLook{}},
      {R"({"ruvo-settings": {"theme": "dark", "viewMode": "editor", "zoom": 1}})", FirstScreenLook{T::dark, V::editor}},
      {R"({"ruvo-settings": {"theme": "light", "viewMode": "preview"}})", FirstScreenLook{T::light, V::preview}},
      {R"({"ruvo-settings": {"viewMode": "bogus"}})", FirstScreenLook{}},
      // Only the page knows what the system's appearance is, or how a zoom lays the text out.
      {R"({"ruvo-settings": {"theme": "system"}})", std::nullopt},
      {R"({"ruvo-settings": {"zoom": 1.25}})", std::nullopt},
      {R"({"ruvo-settings": {"zoom": "1"}})", std::nullopt},
      {R"({"ruvo-settings": []})", std::nullopt},
      {"[1, 2]", std::nullopt},
      {"{broken", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto look = first_screen_look(c.file);
    // Has to end the test on a mismatch, since the lines below read both values.
    ASSERT_EQ(look.has_value(), c.look.has_value()) << c.file;
    if (!look) continue;
    EXPECT_EQ(look->theme, c.look->theme) << c.file;
    EXPECT_EQ(look->view, c.look->view) << c.file;
  }
}

TEST(FirstScreen, OnlyMarkdownDocumentsGetOne) {
  for (const char* path : {"/d/a.md", "/d/B.MARKDOWN", "/d/x.y.Md"}) EXPECT_TRUE(has_first_screen(path)) << path;
  // Only the last extension of the last path component counts: a dot in a folder's name or an
  // earlier extension does not help, nor does a bare md.
  for (const char* path : {"/d/a.txt", "/d/a.json", "/d/md", "/d.md/readme", "/d/a.md.bak"})
    EXPECT_FALSE(has_first_screen(path)) << path;
}

TEST(FirstScreen, GoesInPlaceOfThePagesMarker) {
  EXPECT_EQ(with_first_screen("<body>a<!--ruvo-first-screen-->b</body>", "<div>X</div>"), "<body>a<div>X</div>b</body>");
  EXPECT_EQ(with_first_screen("<body>no marker</body>", "<div>X</div>"), "<body>no marker</body>");

  std::ifstream in(RUVO_UI_INDEX);
  std::stringstream page;
  page << in.rdbuf();
  // An unreadable page fails here too, as an empty text has no marker.
  ASSERT_NE(page.str().find(kFirstScreenMarker), std::string::npos);
  const std::string served = with_first_screen(page.str(), first_screen_markup("a.md", "# A", {}));
  EXPECT_EQ(served.find(kFirstScreenMarker), std::string::npos);
  // Left open after the id, since more attributes may follow it.
  EXPECT_NE(served.find("<div id=\"ruvo-first-screen\""), std::string::npos);
  // The page keeps its policy: the first screen needs no script and no looser rule.
  EXPECT_NE(served.find(std::string(kContentSecurityPolicy)), std::string::npos);
  // The first screen stands after the app's element, not inside it. If that element were missing,
  // find would give npos, which is less than nothing, and the check would fail.
  EXPECT_LT(served.find("</app-root>"), served.find("id=\"ruvo-first-screen\""));
}

}  // namespace
}  // namespace ruvo::platform
