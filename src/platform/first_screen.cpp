/*
 * Turns stored settings and the head of a Markdown document into static HTML and puts it into a
 * page. first_screen_look() picks theme and view or declines; first_screen_markup() splits the
 * text into lines, writes the numbered editor rows and gives a shorter prefix to BlockWriter;
 * with_first_screen() replaces the page's marker. BlockWriter recognises blocks line by line,
 * recursing into quotes and lists, and append_inline() handles the text inside them. Lines are
 * views into one decoded string, which must outlive them. Apart from line breaks and list numbers,
 * document text reaches the output through append_escaped().
 */
#include "platform/first_screen.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "text/ascii.h"
#include "text/json.h"
#include "text/utf8.h"

namespace ruvo::platform {

namespace {

// At most as many lines as the UI's own stand-in shows (ui/editor/monaco-editor.component.ts).
constexpr std::size_t kEditorLines = 150;
// The editor's line height, and what the preview's text takes at most for each of them: 110
// columns a line (the preview's widest measure), a line of text every 26 px.
constexpr int kLineHeightPx = 18;
// What the editor's text can hold for each row of the screen at most: a row of the widest window
// wraps a long line every few hundred columns.
constexpr std::size_t kEditorBytesPerRow = 400;
// Integer division: 110 * 18 / 26 is 76 bytes for each editor row, so 61 rows allow the preview
// 4636 bytes.
constexpr std::size_t kPreviewBytesPerLine = 110 * kLineHeightPx / 26;
// Source lines and bytes of the preview's first blocks: little enough that no text, however it
// is made, keeps the first page waiting.
constexpr std::size_t kPreviewLines = 80;
constexpr std::size_t kPreviewBytes = 16 * 1024;
// Block quotes and lists inside each other, as deep as the first screen follows them.
constexpr int kMostDepth = 4;

// Works byte by byte. Bytes of multi-byte UTF-8 characters match no case and pass unchanged, so
// callers may hand over a character in several pieces as long as the order is kept.
void append_escaped(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

bool is_punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Bytes from 0x80 up count as letters, so an underscore between two non-ASCII letters does not
// open emphasis. The cast keeps negative chars out of isalnum, where they would be undefined.
bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || static_cast<unsigned char>(c) >= 0x80; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_space(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Measures columns, not bytes: a tab moves to the next multiple of 4, so two spaces and a tab give
// 2 + 2 = 4.
std::size_t indent_of(std::string_view line) {
  std::size_t n = 0;
  for (const char c : line) {
    if (c == ' ') ++n;
    else if (c == '\t') n += 4 - n % 4;
    else break;
  }
  return n;
}

// The line without up to `n` columns of leading indentation.
std::string_view dedent(std::string_view line, std::size_t n) {
  // A tab is removed whole even when it reaches past `n`, and the result is a view into the same
  // text. Fewer than `n` columns of indentation simply means less is removed.
  std::size_t cols = 0, i = 0;
  while (i < line.size() && cols < n && (line[i] == ' ' || line[i] == '\t')) {
    cols += line[i] == '\t' ? 4 - cols % 4 : 1;
    ++i;
  }
  return line.substr(i);
}

// The line without its first `n` columns, whatever they hold (a list item's marker, say).
std::string_view skip_columns(std::string_view line, std::size_t n) {
  std::size_t cols = 0, i = 0;
  while (i < line.size() && cols < n) {
    cols += line[i] == '\t' ? 4 - cols % 4 : 1;
    ++i;
  }
  return line.substr(i);
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool is_blank(std::string_view line) { return trim(line).empty(); }

// The inline text of a block, the way the preview shows the common cases: code spans, strong and
// emphasis, links (as their text), hard breaks; raw HTML stays text, as it does in the preview.
void append_inline(std::string& out, std::string_view s, int depth = 0) {
  // Each branch either consumes its construct and continues, or falls through to the last lines,
  // which write one byte as text. Every path moves `i` forward, so unmatched marks cannot stall
  // the loop.
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // An escaped mark is written and passed over here, before the branches below can take it for
    // an opening one: \*a\* shows as *a* without emphasis.
    if (c == '\\' && i + 1 < s.size() && is_punct(s[i + 1])) {
      append_escaped(out, s.substr(i + 1, 1));
      i += 2;
      continue;
    }
    if (c == '`') {
      std::size_t run = 0;
      while (i + run < s.size() && s[i + run] == '`') ++run;
      const std::string_view fence = s.substr(i, run);
      std::size_t close = s.find(fence, i + run);
      while (close != std::string_view::npos && close + run < s.size() && s[close + run] == '`')
        close = s.find(fence, close + run + 1);
      // With no closing run the backticks are plain text, and parsing resumes right after them so
      // that emphasis or links further on still work.
      if (close == std::string_view::npos) {
        append_escaped(out, fence);
        i += run;
        continue;
      }
      std::string code(s.substr(i + run, close - i - run));
      std::replace(code.begin(), code.end(), '\n', ' ');
      // One space is dropped from each end, which lets a span begin or end with a backtick: `` `a`
      // `` shows `a`. A span made of spaces alone keeps them.
      if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ' &&
          code.find_first_not_of(' ') != std::string::npos)
        code = code.substr(1, code.size() - 2);
      out += "<code>";
      append_escaped(out, code);
      out += "</code>";
      i = close + run;
      continue;
    }
    // Past kMostDepth the marks are written as text, which bounds the recursion for input that
    // nests emphasis endlessly.
    if ((c == '*' || c == '_') && depth < kMostDepth) {
      const bool strong = i + 1 < s.size() && s[i + 1] == c;
      const std::size_t width = strong ? 2 : 1;
      const std::string_view mark = s.substr(i, width);
      // A mark opens when text follows it directly. An underscore must also not follow a letter or
      // digit, so snake_case stays as it is.
      const bool opens = i + width < s.size() && !is_space(s[i + width]) &&
                         (c == '*' || i == 0 || !is_word(s[i - 1]));
      // The search starts one byte past the mark, so the content is never empty. The loop then
      // passes over closers after a space, underscores inside words, and single marks that begin a
      // double one: in "*a **b** c*" it skips both pairs and stops at the last star, leaving the
      // pairs to the recursive call.
      std::size_t close = opens ? s.find(mark, i + width + 1) : std::string_view::npos;
      while (close != std::string_view::npos &&
             (is_space(s[close - 1]) || (c == '_' && close + width < s.size() && is_word(s[close + width])) ||
              (!strong && close + 1 < s.size() && s[close + 1] == c)))
        close = s.find(mark, close + width + (!strong && close + 1 < s.size() && s[close + 1] == c ? 1 : 0));
      if (close != std::string_view::npos) {
        out += strong ? "<strong>" : "<em>";
        append_inline(out, s.substr(i + width, close - i - width), depth + 1);
        out += strong ? "</strong>" : "</em>";
        i = close + width;
        continue;
      }
      append_escaped(out, mark);
      i += width;
      continue;
    }
    if (c == '[' || (c == '!' && i + 1 < s.size() && s[i + 1] == '[')) {
      const bool picture = c == '!';
      const std::size_t open = i + (picture ? 1 : 0);
      // The label ends at the first "](", so it cannot hold another link and this recursion goes
      // no deeper by itself. The target is dropped: "[docs](a.html)" becomes <a>docs</a>. Without
      // a closing parenthesis, or with a line break in the label, the bracket is text.
      const std::size_t close = s.find("](", open);
      const std::size_t end = close == std::string_view::npos ? close : s.find(')', close + 2);
      if (end != std::string_view::npos && s.substr(open, close - open).find('\n') == std::string_view::npos) {
        // A picture's place is the preview's to fill; a link shows its text in the link colour.
        if (!picture) {
          out += "<a>";
          append_inline(out, s.substr(open + 1, close - open - 1), depth + 1);
          out += "</a>";
        }
        i = end + 1;
        continue;
      }
    }
    if (c == '\n') {
      // Two spaces or a backslash before a line end break the line.
      const std::size_t kept = out.size();
      // The spaces are counted in the output, because they were already written when the line end
      // is met: "a", two spaces and a line end become "a<br>" and a line end.
      std::size_t spaces = 0;
      while (spaces < kept && out[kept - 1 - spaces] == ' ') ++spaces;
      if (spaces >= 2) {
        out.resize(kept - spaces);
        out += "<br>";
      }
      out += '\n';
      ++i;
      continue;
    }
    append_escaped(out, s.substr(i, 1));
    ++i;
  }
}

// An opening or closing code fence. `info` is a view into the line it came from.
struct Fence {
  char mark = 0;
  std::size_t width = 0;
  std::string_view info;
};

// Four or more columns of indentation make a line indented code, so it is no fence. A backtick
// fence may not have backticks in its info either: "```a```" on one line is a code span in a
// paragraph.
std::optional<Fence> fence_of(std::string_view line) {
  if (indent_of(line) > 3) return std::nullopt;
  const std::string_view rest = trim(line);
  if (rest.size() < 3 || (rest[0] != '`' && rest[0] != '~')) return std::nullopt;
  std::size_t width = 0;
  while (width < rest.size() && rest[width] == rest[0]) ++width;
  if (width < 3) return std::nullopt;
  const std::string_view info = trim(rest.substr(width));
  if (rest[0] == '`' && info.find('`') != std::string_view::npos) return std::nullopt;
  return Fence{rest[0], width, info};
}

// Returns 0 for a line that is no heading. "## a" gives 2, while "#tag" and seven marks in a row
// give 0.
int heading_level(std::string_view line) {
  if (indent_of(line) > 3) return 0;
  const std::string_view rest = trim(line);
  int level = 0;
  while (level < static_cast<int>(rest.size()) && rest[level] == '#') ++level;
  if (level == 0 || level > 6) return 0;
  if (level < static_cast<int>(rest.size()) && rest[level] != ' ' && rest[level] != '\t') return 0;
  return level;
}

// For "## Title ##" the text is "Title ##", and the closing run goes because a space stands before
// it. "# C#" keeps its last mark, since a letter stands there. A heading of marks alone gives an
// empty text.
std::string_view heading_text(std::string_view line, int level) {
  std::string_view text = trim(trim(line).substr(level));
  // A closing run of '#' preceded by a space goes.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '#') --end;
  if (end == 0) return {};
  if (end < text.size() && (text[end - 1] == ' ' || text[end - 1] == '\t')) text = trim(text.substr(0, end));
  return text;
}

// Spaces may stand between the marks, so "- - -" is a rule although item_of() accepts it too.
// write() therefore has to test for rules before list items.
bool is_rule(std::string_view line) {
  if (indent_of(line) > 3) return false;
  const std::string_view rest = trim(line);
  if (rest.empty() || (rest[0] != '-' && rest[0] != '*' && rest[0] != '_')) return false;
  std::size_t marks = 0;
  for (const char c : rest) {
    if (c == rest[0]) ++marks;
    else if (c != ' ' && c != '\t') return false;
  }
  return marks >= 3;
}

bool is_quote(std::string_view line) { return indent_of(line) <= 3 && trim(line).starts_with('>'); }

struct Item {
  bool ordered = false;
  char delimiter = 0;  // '-', '*', '+', or '.', ')' after a number
  long start = 1;
  std::size_t content = 0;  // the column where the item's text begins
};

// Gives the marker and the column that continuation lines must reach. For "  12. text" the indent
// is 2, the marker 3 and the space 1, so content is 6.
std::optional<Item> item_of(std::string_view line) {
  const std::size_t indent = indent_of(line);
  if (indent > 3) return std::nullopt;
  const std::string_view rest = dedent(line, indent);
  Item item;
  std::size_t marker = 0;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+')) {
    item.delimiter = rest[0];
    marker = 1;
  } else {
    while (marker < rest.size() && marker < 9 && std::isdigit(static_cast<unsigned char>(rest[marker]))) ++marker;
    if (marker == 0 || marker >= rest.size() || (rest[marker] != '.' && rest[marker] != ')')) return std::nullopt;
    item.ordered = true;
    item.delimiter = rest[marker];
    // The scan above takes at most nine digits, and 999999999 fits a long of 32 bits, so stol
    // cannot overflow. At least one digit is certain here.
    item.start = std::stol(std::string(rest.substr(0, marker)));
    ++marker;
  }
  // Without a space or tab after the marker the line is ordinary text, such as "**bold**", "-5" or
  // "1.5 km".
  if (marker < rest.size() && rest[marker] != ' ' && rest[marker] != '\t') return std::nullopt;
  std::size_t spaces = 0;
  while (marker + spaces < rest.size() && rest[marker + spaces] == ' ') ++spaces;
  // More than four spaces mean that the item begins with indented code: one space belongs to the
  // marker and the rest stays in the body. An item without text counts one space as well.
  if (spaces == 0 || spaces > 4 || marker + spaces >= rest.size()) spaces = 1;
  item.content = indent + marker + spaces;
  return item;
}

// Asks for a pipe as well as a dash, which keeps a plain "---" a rule or a heading's underline.
bool is_table_rule(std::string_view line) {
  const std::string_view rest = trim(line);
  if (rest.find('-') == std::string_view::npos || rest.find('|') == std::string_view::npos) return false;
  return rest.find_first_not_of("|:- \t") == std::string_view::npos;
}

// Whether `line` starts a block that ends a paragraph before it.
bool interrupts(std::string_view line) {
  // Indented code is absent on purpose of the format: under a paragraph, an indented line
  // continues it. Underlines and tables are tested separately by the paragraph loop in write().
  return is_blank(line) || fence_of(line) || heading_level(line) > 0 || is_rule(line) || is_quote(line) ||
         item_of(line).has_value();
}

using Lines = std::vector<std::string_view>;

// Appends to a string it does not own, which must outlive it. write() and write_list() call each
// other for nested blocks, and a false result passes up through every level so that the outermost
// call stops too.
class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}

  // Writes the blocks of `lines`; false once it met a block the first screen does not draw, after
  // which nothing more is written (what follows would stand in the wrong place).
  bool write(const Lines& lines, bool tight, int depth) {
    // The order of the tests decides what an ambiguous line is, and the paragraph comes last as
    // the case for everything else. Each branch leaves `i` past the lines it used.
    std::size_t i = 0;
    while (i < lines.size()) {
      const std::string_view line = lines[i];
      if (is_blank(line)) {
        ++i;
        continue;
      }
      // The top level is depth 0, so content inside four nested quotes or lists is drawn and
      // content inside a fifth stops the writer. This also bounds the recursion.
      if (depth > kMostDepth) return false;
      if (const auto fence = fence_of(line)) {
        i = write_fence(lines, i, *fence);
        continue;
      }
      if (const int level = heading_level(line)) {
        tag_open('h', level);
        append_inline(out_, heading_text(line, level));
        tag_close('h', level);
        ++i;
        continue;
      }
      if (is_rule(line)) {
        out_ += "<hr>\n";
        ++i;
        continue;
      }
      if (is_quote(line)) {
        Lines inner;
        // A line without '>' still belongs to the quote while it would only continue a paragraph:
        // "> a" followed by "b" gives the inner lines "a" and "b". A blank line ends the quote.
        while (i < lines.size() && !is_blank(lines[i]) && (is_quote(lines[i]) || !interrupts(lines[i]))) {
          std::string_view rest = lines[i];
          if (is_quote(rest)) {
            // One '>' and one space go for each level, so "> > a" leaves "> a" for the nested call
            // to read as a quote again.
            rest = trim(rest).substr(1);
            if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
          }
          inner.push_back(rest);
          ++i;
        }
        out_ += "<blockquote>\n";
        if (!write(inner, false, depth + 1)) return false;
        out_ += "</blockquote>\n";
        continue;
      }
      if (const auto item = item_of(line)) {
        if (!write_list(lines, i, *item, depth)) return false;
        continue;
      }
      if (indent_of(line) >= 4) {
        out_ += "<pre><code>";
        while (i < lines.size() && (indent_of(lines[i]) >= 4 || is_blank(lines[i]))) {
          // A blank line stays in the code when the next line is indented far enough; otherwise
          // the block ends before it.
          if (is_blank(lines[i]) && (i + 1 >= lines.size() || indent_of(lines[i + 1]) < 4)) break;
          append_escaped(out_, dedent(lines[i], 4));
          out_ += '\n';
          ++i;
        }
        out_ += "</code></pre>\n";
        continue;
      }
      // Used for the first line and again in the paragraph loop. Text right above a table is thus
      // written as a paragraph first, and the next round stops at the table.
      const auto table_at = [&lines](std::size_t k) {
        return k + 1 < lines.size() && lines[k].find('|') != std::string_view::npos && is_table_rule(lines[k + 1]);
      };
      if (table_at(i)) return false;  // a table: the preview draws it
      // A paragraph, or a heading underlined with '=' or '-'.
      const std::size_t first = i;
      // The first line is taken untested. That guarantees progress and makes "===" with nothing
      // above it plain text.
      ++i;
      while (i < lines.size() && !interrupts(lines[i]) && !is_setext(lines[i]) && !table_at(i)) ++i;
      std::string text;
      // Leading indentation goes, but trailing spaces must stay until append_inline() has seen
      // them, as two of them before a line end make a break. Those after the last line are removed
      // below.
      for (std::size_t k = first; k < i; ++k) {
        if (k > first) text += '\n';
        text += trim_start(lines[k]);
      }
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      // "---" ends the paragraph loop as a rule, yet with text directly above it is an underline.
      // It is handled here, before the next round could write an <hr>.
      if (i < lines.size() && is_setext(lines[i])) {
        const int level = trim(lines[i])[0] == '=' ? 1 : 2;
        tag_open('h', level);
        append_inline(out_, text);
        tag_close('h', level);
        ++i;
        continue;
      }
      // In a tight list the text stands in the item without a paragraph, which would add vertical
      // space.
      if (!tight) out_ += "<p>";
      append_inline(out_, text);
      out_ += tight ? "\n" : "</p>\n";
    }
    return true;
  }

 private:
  static bool is_setext(std::string_view line) {
    if (indent_of(line) > 3) return false;
    const std::string_view rest = trim(line);
    return !rest.empty() && (rest[0] == '=' || rest[0] == '-') &&
           rest.find_first_not_of(rest[0]) == std::string_view::npos;
  }

  void tag_open(char tag, int level) {
    out_ += '<';
    out_ += tag;
    // One digit is enough: levels run from 1 to 6.
    out_ += static_cast<char>('0' + level);
    out_ += '>';
  }
  void tag_close(char tag, int level) {
    out_ += "</";
    out_ += tag;
    out_ += static_cast<char>('0' + level);
    out_ += ">\n";
  }

  // Returns the index after the block. A fence that is never closed, for instance because the text
  // was cut, runs to the last line given.
  std::size_t write_fence(const Lines& lines, std::size_t i, const Fence& fence) {
    const std::size_t indent = indent_of(lines[i]);
    // The label is the first word of the info, ended by a space, tab or brace: "ts {1,3}" gives
    // "ts". When nothing is left it reads "text".
    std::string_view word = fence.info.substr(0, fence.info.find_first_of(" \t{"));
    out_ += "<div class=\"ruvo-launch-code\"><div class=\"ruvo-launch-code-head\"><span>";
    append_escaped(out_, word.empty() ? std::string_view("text") : word);
    out_ += "</span><span class=\"ruvo-launch-copy\">&nbsp;</span></div><pre><code>";
    ++i;
    for (; i < lines.size(); ++i) {
      const auto close = fence_of(lines[i]);
      // The closer needs the same mark, at least the opening width and no info, so a block opened
      // with four backticks can show lines of three.
      if (close && close->mark == fence.mark && close->width >= fence.width && close->info.empty()) {
        ++i;
        break;
      }
      append_escaped(out_, dedent(lines[i], indent));
      out_ += '\n';
    }
    out_ += "</code></pre></div>\n";
    return i;
  }

  // Expects lines[i] to be the item passed as `first`, and moves `i` past the list. Items are
  // collected first and written afterwards, because a blank line near the end makes the whole list
  // loose, including items before it.
  bool write_list(const Lines& lines, std::size_t& i, const Item& first, int depth) {
    const char* tag = first.ordered ? "ol" : "ul";
    out_ += '<';
    out_ += tag;
    if (first.ordered && first.start != 1) out_ += " start=\"" + std::to_string(first.start) + "\"";
    out_ += ">\n";
    // A list is loose when a blank line separates its items or the blocks inside one.
    std::vector<Lines> items;
    bool loose = false;
    while (i < lines.size()) {
      const auto item = item_of(lines[i]);
      // A different marker starts a new list: "- a" followed by "* b" gives two. The caller's next
      // round picks up the second.
      if (!item || item->ordered != first.ordered || item->delimiter != first.delimiter) break;
      Lines body{skip_columns(lines[i], item->content)};
      ++i;
      bool blank = false;
      while (i < lines.size()) {
        const std::string_view line = lines[i];
        if (is_blank(line)) {
          blank = true;
          body.emplace_back();
          ++i;
          continue;
        }
        // The line is indented to this item's text, so it belongs to the item, and its indentation
        // goes so that nested blocks start at column 0. A blank line before it makes the list
        // loose.
        if (indent_of(line) >= item->content) {
          if (blank) loose = true;
          blank = false;
          body.push_back(dedent(line, item->content));
          ++i;
          continue;
        }
        if (!blank && !interrupts(line)) {
          body.push_back(line);  // the paragraph goes on lazily
          ++i;
          continue;
        }
        break;
      }
      while (!body.empty() && is_blank(body.back())) body.pop_back();
      items.push_back(std::move(body));
      // `blank` is still set when empty lines came right before lines[i]. For "- a", an empty line
      // and "- b", the next line is an item of the same list, so both items get paragraphs.
      if (blank && i < lines.size()) {
        const auto next = item_of(lines[i]);
        if (next && next->ordered == first.ordered && next->delimiter == first.delimiter) loose = true;
      }
    }
    for (const auto& body : items) {
      out_ += "<li>";
      if (!write(body, !loose, depth + 1)) return false;
      while (!out_.empty() && out_.back() == '\n') out_.pop_back();
      out_ += "</li>\n";
    }
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
    return true;
  }

  std::string& out_;
};

// The lines as the code editor counts them: a text ending in a line break has an empty last line.
Lines split_lines(std::string_view text, std::size_t most) {
  // Returns views into `text`, at most `most` of them, without line breaks or a '\r' before one.
  // An empty text gives one empty line.
  Lines lines;
  while (lines.size() < most) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The header's and the breadcrumb's icons, drawn as the page draws them.
constexpr std::string_view kCloseIcon =
    "<svg width=\"14\" height=\"14\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/></svg>";
constexpr std::string_view kFileIcon =
    "<svg width=\"12\" height=\"12\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 "
    "2-2V7Z\"/><path d=\"M14 2v4a2 2 0 0 0 2 2h4\"/></svg>";

const char* theme_name(FirstScreenTheme theme) {
  return theme == FirstScreenTheme::dark ? "ruvo-dark" : "ruvo-light";
}

const char* view_name(FirstScreenView view) {
  switch (view) {
    case FirstScreenView::editor: return "editor";
    case FirstScreenView::preview: return "preview";
    case FirstScreenView::split: break;
  }
  return "split";
}

}  // namespace

std::optional<FirstScreenLook> first_screen_look(std::string_view settings_file) {
  // Starts from light and split, which hold when the file is empty or has no record. screen_height
  // stays 0 here.
  FirstScreenLook look;
  if (trim(settings_file).empty()) return look;
  auto parsed = text::parse_json(settings_file);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  const Json& file = parsed.value();
  const auto record = file.find("ruvo-settings");
  if (record == file.end()) return look;
  // Checked before any key is looked up, as the searches below expect an object.
  if (!record->is_object()) return std::nullopt;
  if (const auto theme = record->find("theme"); theme != record->end()) {
    // A missing theme leaves light, but a value other than "dark" or "light" declines the first
    // screen. An unknown view mode below is milder: it leaves split.
    if (*theme == "dark") look.theme = FirstScreenTheme::dark;
    else if (*theme != "light") return std::nullopt;
  }
  if (const auto view = record->find("viewMode"); view != record->end()) {
    if (*view == "editor") look.view = FirstScreenView::editor;
    else if (*view == "preview") look.view = FirstScreenView::preview;
  }
  if (const auto zoom = record->find("zoom"); zoom != record->end() && !(zoom->is_number() && *zoom == 1))
    return std::nullopt;
  return look;
}

bool has_first_screen(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "notes.md/readme" has no extension.
  // Case does not matter: "README.MD" qualifies.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  const std::string extension = text::ascii_lower(path.substr(dot + 1));
  return extension == "md" || extension == "markdown";
}

std::string first_screen_markup(std::string_view name, std::string_view head, const FirstScreenLook& look) {
  // The limit applies before decoding, so it may split a character; the lossy decoding still
  // yields valid UTF-8. All later views point into this string.
  const std::string text = text::decode_lossy(head.substr(0, kFirstScreenBytes));
  std::string out;
  out.reserve(text.size() * 2 + 1024);
  out += "<div id=\"ruvo-first-screen\" aria-hidden=\"true\" data-theme=\"";
  out += theme_name(look.theme);
  out += "\" data-view-mode=\"";
  out += view_name(look.view);
  out += "\"><div class=\"ruvo-launch-header\"><span class=\"ruvo-launch-name\">";
  append_escaped(out, name);
  out += "</span><span class=\"ruvo-launch-close\">";
  out += kCloseIcon;
  out += "</span></div><div class=\"ruvo-launch-path\"><span class=\"ruvo-launch-crumb\">";
  out += kFileIcon;
  append_escaped(out, name);
  out += "</span>";
  out += "</div><div class=\"ruvo-launch-body\"><div class=\"ruvo-launch-outline\"></div>";

  // Every line laid out costs the first frame: as many as the screen can show, no more.
  const std::size_t rows = look.screen_height > 0
                               ? std::min(kEditorLines, static_cast<std::size_t>(look.screen_height / kLineHeightPx + 1))
                               : kEditorLines;
  // A screen of 1080 px gives 1080 / 18 + 1 = 61 rows, hence 61 preview lines and 61 * 76 = 4636
  // bytes. With no known height, 150 rows give 80 lines and 11400 bytes.
  const std::size_t preview_lines = std::min(kPreviewLines, rows);
  const std::size_t preview_bytes = std::min(kPreviewBytes, rows * kPreviewBytesPerLine);
  const Lines lines = split_lines(text, std::max(rows, preview_lines));
  if (look.view != FirstScreenView::preview) {
    out += "<div class=\"ruvo-launch-editor\"><div class=\"ruvo-launch-text\">";
    std::size_t number = 0;
    // Shared by all rows: 61 rows may hold 24400 bytes together. Empty lines cost nothing, and the
    // row limit stops those.
    std::size_t budget = rows * kEditorBytesPerRow;
    for (std::string_view line : lines) {
      if (++number > rows || budget == 0) break;
      if (line.size() > budget) {
        // A very long line shows no more than fills the screen, cut between two characters.
        std::size_t cut = budget;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line = line.substr(0, cut);
      }
      budget -= line.size();
      out += "<div class=\"ruvo-launch-line\"><span class=\"ruvo-launch-number\">";
      out += std::to_string(number);
      out += "</span>";
      append_escaped(out, line);
      out += "</div>";
    }
    out += "</div></div>";
  }
  if (look.view == FirstScreenView::split) out += "<div class=\"ruvo-launch-rule\"></div>";
  if (look.view != FirstScreenView::editor) {
    out += "<div class=\"ruvo-launch-preview\"><div class=\"ruvo-launch-blocks\">";
    // When the cut prefix has no line break, rfind gives npos, and npos + 1 wraps to 0, which
    // leaves an empty source.
    std::string_view source = std::string_view(text).substr(0, preview_bytes);
    // The blocks end at the last whole line (none when the first line alone is longer).
    if (source.size() < text.size()) source = source.substr(0, source.rfind('\n') + 1);
    // A cut source ends in a line break, so its last line is empty and write() skips it. The
    // result of write() is not needed: what it wrote before stopping stays, and the rest of the
    // pane is blank.
    const Lines blocks = split_lines(source, preview_lines);
    // Front matter shows as a table of its keys: the preview's own.
    if (blocks.empty() || trim(blocks.front()) != "---") BlockWriter(out).write(blocks, false, 0);
    out += "</div></div>";
  }
  out += "</div><div class=\"ruvo-launch-footer\"></div></div>";
  return out;
}

std::string with_first_screen(std::string_view page, std::string_view markup) {
  // The first marker is replaced, and the inserted markup is not searched again.
  const std::size_t at = page.find(kFirstScreenMarker);
  if (at == std::string_view::npos) return std::string(page);
  std::string out;
  out.reserve(page.size() + markup.size());
  out.append(page.substr(0, at));
  out.append(markup);
  out.append(page.substr(at + kFirstScreenMarker.size()));
  return out;
}

}  // namespace ruvo::platform
