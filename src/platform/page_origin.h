#pragma once
// Which pages may call commands: only the application's own (ruvo://localhost, and the development
// server in development mode). A link in a document must not turn a web page into something that
// can read and write the user's files, so the main view never navigates elsewhere and the bridge
// answers no other origin.

#include <string>
#include <string_view>
#include <vector>

namespace ruvo::platform {

// "scheme://host[:port]" of an absolute URL, lower-cased scheme and host; empty when it has none.
std::string origin_of(std::string_view url);

class PageOrigins {
 public:
  explicit PageOrigins(std::vector<std::string> origins) : origins_(std::move(origins)) {}
  // `dev_url` empty: only the embedded UI.
  static PageOrigins for_app(std::string_view dev_url);

  bool is_own(std::string_view url) const;
  bool contains_origin(std::string_view origin) const;

 private:
  std::vector<std::string> origins_;
};

// What the main view does with a navigation to `url` that is not one of its own pages.
enum class ForeignNavigation { OpenInBrowser, Allow, Refuse };
ForeignNavigation classify_foreign(std::string_view url);

}  // namespace ruvo::platform
