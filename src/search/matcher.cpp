#include "search/matcher.h"

#include <cstring>

#include <re2/re2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ruvo::search {
namespace {

bool is_word_char(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

UChar32 code_point_at(std::string_view text, std::size_t at) {
  UChar32 c;
  auto i = static_cast<int32_t>(at);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  return c;
}

UChar32 code_point_before(std::string_view text, std::size_t at) {
  UChar32 c;
  auto i = static_cast<int32_t>(at);
  U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
  return c;
}

// A match stands as a whole word when neither edge runs on into a word: a word character inside the
// match's edge must not have another one beside it outside.
bool stands_alone(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin > 0 && is_word_char(code_point_at(text, begin)) && is_word_char(code_point_before(text, begin))) return false;
  if (end < text.size() && is_word_char(code_point_before(text, end)) && is_word_char(code_point_at(text, end))) return false;
  return true;
}

std::size_t next_code_point(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

std::size_t units_of(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

bool is_lead(unsigned char b) { return (b & 0xC0) != 0x80; }

// The line cut for a result row: leading blanks dropped, then at most kPreviewUnits code units
// with a little of what comes before the match.
void cut_preview(std::string_view line, std::size_t match_begin, Match& m) {
  std::size_t start = 0;
  while (start < match_begin && (line[start] == ' ' || line[start] == '\t')) ++start;
  constexpr std::size_t kBefore = 40;
  if (utf16_length(line.substr(start)) > kPreviewUnits) {
    // Step back from the match by whole code points, at most kBefore units.
    std::size_t from = match_begin;
    std::size_t units = 0;
    while (from > start) {
      std::size_t prev = from - 1;
      while (prev > start && !is_lead(static_cast<unsigned char>(line[prev]))) --prev;
      const std::size_t u = units_of(static_cast<unsigned char>(line[prev]));
      if (units + u > kBefore) break;
      units += u;
      from = prev;
    }
    start = from;
  }
  std::size_t end = start;
  std::size_t units = 0;
  while (end < line.size()) {
    const auto b = static_cast<unsigned char>(line[end]);
    const std::size_t u = units_of(b);
    if (units + u > kPreviewUnits) break;
    units += u;
    end = next_code_point(line, end);
  }
  m.text.assign(line.substr(start, end - start));
  m.text_start = static_cast<std::uint32_t>(utf16_length(line.substr(0, start)));
}

}  // namespace

std::size_t utf16_length(std::string_view utf8) {
  std::size_t n = 0;
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    n += is_lead(b) ? units_of(b) : 0;
  }
  return n;
}

Matcher::Matcher(Matcher&&) noexcept = default;
Matcher& Matcher::operator=(Matcher&&) noexcept = default;
Matcher::~Matcher() = default;

Result<Matcher> Matcher::compile(const Query& query) {
  if (query.text.empty()) return make_error("emptyQuery");
  Matcher m;
  m.whole_word_ = query.whole_word;
  if (!query.regex && query.case_sensitive) {
    m.literal_ = query.text;
    return m;
  }
  RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(query.case_sensitive);
  options.set_literal(!query.regex);
  // A match never runs across a line break, as in every line-oriented search tool.
  options.set_never_nl(true);
  // "(?m)": ^ and $ mark the ends of each line, since the whole document is searched in one pass.
  const std::string pattern = query.regex ? "(?m)" + query.text : query.text;
  auto re = std::make_unique<RE2>(pattern, options);
  if (!re->ok()) {
    // RE2 describes the fault in the pattern as the user wrote it, without the prefix.
    RE2 plain(query.text, options);
    return make_error("invalidPattern: " + (plain.ok() ? re->error() : plain.error()));
  }
  m.re_ = std::move(re);
  return m;
}

bool Matcher::next(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) const {
  while (from <= text.size()) {
    if (re_ == nullptr) {
      const void* hit = ::memmem(text.data() + from, text.size() - from, literal_.data(), literal_.size());
      if (hit == nullptr) return false;
      begin = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      end = begin + literal_.size();
    } else {
      re2::StringPiece found;
      if (!re_->Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED, &found, 1)) return false;
      begin = static_cast<std::size_t>(found.data() - text.data());
      end = begin + found.size();
    }
    // Empty matches (of "^" or "x*") mark no text; a match that somehow holds a line break is
    // not a line's match. Either way, look again one character further on.
    const bool usable = end > begin && std::memchr(text.data() + begin, '\n', end - begin) == nullptr;
    if (usable && (!whole_word_ || stands_alone(text, begin, end))) return true;
    if (begin >= text.size()) return false;
    from = next_code_point(text, begin);
  }
  return false;
}

bool Matcher::find_all(std::string_view text, std::size_t limit, std::vector<Match>& out) const {
  // RE2 ends a line at "\n" only. In a document with CRLF line ends the pattern scans a copy whose
  // "\r" before each "\n" is a line break as well, so "$" matches before it; lines, columns and
  // previews still come from the document itself, where the line breaks stand at the same places.
  std::string crlf_copy;
  std::string_view scan = text;
  if (re_ != nullptr && std::memchr(text.data(), '\r', text.size()) != nullptr) {
    crlf_copy.assign(text);
    for (std::size_t i = 0; i + 1 < crlf_copy.size(); ++i)
      if (crlf_copy[i] == '\r' && crlf_copy[i + 1] == '\n') crlf_copy[i] = '\n';
    scan = crlf_copy;
  }
  std::size_t from = 0;
  std::size_t found = 0;
  // Where the line of the last match starts, its number, and the column of the last match, so
  // that lines and columns are counted once however many matches a document has.
  std::size_t counted_to = 0;
  std::size_t line_start = 0;
  std::uint32_t line = 1;
  std::size_t col_at = 0;
  std::size_t col = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  while (next(scan, from, begin, end)) {
    if (found == limit) return true;
    for (const char* nl; (nl = static_cast<const char*>(std::memchr(text.data() + counted_to, '\n', begin - counted_to)));) {
      counted_to = static_cast<std::size_t>(nl - text.data()) + 1;
      line_start = counted_to;
      ++line;
    }
    counted_to = begin;
    if (col_at < line_start) {
      col_at = line_start;
      col = 0;
    }
    col += utf16_length(text.substr(col_at, begin - col_at));
    col_at = begin;
    const char* nl = static_cast<const char*>(std::memchr(text.data() + end, '\n', text.size() - end));
    std::size_t line_end = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
    if (line_end > line_start && text[line_end - 1] == '\r' && line_end - 1 >= end) --line_end;
    Match m;
    m.line = line;
    m.column = static_cast<std::uint32_t>(col);
    m.length = static_cast<std::uint32_t>(utf16_length(text.substr(begin, end - begin)));
    cut_preview(text.substr(line_start, line_end - line_start), begin - line_start, m);
    out.push_back(std::move(m));
    ++found;
    from = end;
  }
  return false;
}

}  // namespace ruvo::search
