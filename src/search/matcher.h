#pragma once
// What one query finds in one document: every match with its line, its column and length in UTF-16
// code units (what the page's editor counts in), and the line cut around it for a result row.
//
// A plain query is a substring search (memmem when letter case counts); everything else goes
// through RE2, whose automata run in time linear in the text, so no pattern can hang a search.
// Case-insensitive matching uses Unicode's simple case folding (RE2's), so "ÉTÉ" finds "été" and
// "ΣΟΦΟΣ" finds "σοφος". A whole-word query keeps the matches whose edges do not touch a letter,
// digit, mark or underscore of any script.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace re2 {
class RE2;
}

namespace ruvo::search {

struct Query {
  std::string text;
  bool regex = false;
  bool case_sensitive = false;
  bool whole_word = false;
};

// The longest line cut a result row carries, in UTF-16 code units.
inline constexpr std::size_t kPreviewUnits = 200;

struct Match {
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 0-based, UTF-16 code units from the start of the line
  std::uint32_t length = 0;  // UTF-16 code units
  std::string text;          // the line (no line break), cut to at most kPreviewUnits around the match
  std::uint32_t text_start = 0;  // where `text` begins in the line, in UTF-16 code units
};

class Matcher {
 public:
  // Errors: "emptyQuery"; "invalidPattern: " with RE2's account of the fault.
  static Result<Matcher> compile(const Query& query);

  Matcher(Matcher&&) noexcept;
  Matcher& operator=(Matcher&&) noexcept;
  ~Matcher();

  // Appends the matches in `text` (valid UTF-8), in order, at most `limit` of them. Answers true
  // when there were more than `limit`. Thread-safe: one matcher serves every worker.
  bool find_all(std::string_view text, std::size_t limit, std::vector<Match>& out) const;

 private:
  Matcher() = default;
  // The next match starting at or after `from`, as byte offsets; false when there is none.
  bool next(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) const;

  std::string literal_;            // case-sensitive plain queries
  std::unique_ptr<re2::RE2> re_;   // everything else
  bool whole_word_ = false;
};

// UTF-16 code units in valid UTF-8.
std::size_t utf16_length(std::string_view utf8);

}  // namespace ruvo::search
