/*
 * Checks the conversion of file URLs to paths in two steps. file_url_to_path handles one URL and
 * gives raw bytes or no value, while open_request_paths takes a list, leaves out what has no path
 * and returns valid UTF-8.
 */
#include "lib/open_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo {
namespace {

// An empty host or localhost in any case counts as local. Dot segments are resolved and the query
// and fragment cut off, while a percent sign without two hex digits after it stays as it is.
TEST(FileUrlToPath, ConvertsLocalUrls) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/a.md", "/tmp/a.md"},
      {"file://localhost/tmp/a.md", "/tmp/a.md"},
      {"file://LOCALHOST/tmp/a.md", "/tmp/a.md"},
      {"file:/tmp/a.md", "/tmp/a.md"},
      {"file:///tmp/a%20b.md", "/tmp/a b.md"},
      {"file:///tmp/%C3%A9t%C3%A9.md", "/tmp/\xC3\xA9t\xC3\xA9.md"},
      {"file:///tmp/%FF.md", "/tmp/\xFF.md"},  // bytes; the caller decodes lossily
      {"file:///tmp/x/../a.md", "/tmp/a.md"},
      {"file:///tmp/./a.md?q=1#frag", "/tmp/a.md"},
      {"file:///tmp/100%", "/tmp/100%"},
      {"other:///tmp/a.md", "/tmp/a.md"},  // the scheme is not examined
      {"file://server/share/a.md", std::nullopt},
      {"mailto:someone", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_url_to_path(c.url), c.path) << c.url;
}

TEST(OpenRequestPaths, DropsWhatDoesNotConvertAndDecodesTheRestLossily) {
  // Five URLs give four paths in the same order; the second names another host and is dropped.
  const std::vector<std::string> urls{"file:///tmp/a%20b.md", "file://server/x.md", "file:///tmp/%FF%FE.md",
                                      "file:///tmp/%F0%9F%98.md", "file:///tmp/%F0%9F%98%80.md"};
  EXPECT_EQ(open_request_paths(urls), (std::vector<std::string>{
                                          "/tmp/a b.md",
                                          "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD.md",  // two bytes that start nothing
                                          "/tmp/\xEF\xBF\xBD.md",  // a truncated 4-byte sequence: one U+FFFD
                                          "/tmp/\xF0\x9F\x98\x80.md",
                                      }));
}

}  // namespace
}  // namespace ruvo
