#include "lib/open_request.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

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

}  // namespace
}  // namespace ruvo
