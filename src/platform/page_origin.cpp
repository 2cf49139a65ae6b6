/*
 * Reduces URLs to a lower-case origin and compares it with a short list of the application's own.
 * Navigations outside that list are sorted by scheme alone. A URL with no origin never counts as
 * own.
 */
#include "platform/page_origin.h"

#include <algorithm>

#include "text/ascii.h"

namespace ruvo::platform {

namespace {

std::string_view scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  return colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon);
}

}  // namespace

std::string origin_of(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return {};
  const std::string_view rest = url.substr(separator + 3);
  // The authority ends at the first "/", "?" or "#", or at the end of the URL.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Drops user information, so the host after the last "@" decides: "a:b@Host:81" gives "host:81".
  // The port stays as written, and a spelled-out default port makes a different origin.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return {};
  return text::ascii_lower(url.substr(0, separator)) + "://" + text::ascii_lower(authority);
}

PageOrigins PageOrigins::for_app(std::string_view dev_url) {
  std::vector<std::string> origins{"ruvo://localhost"};
  if (auto dev = origin_of(dev_url); !dev.empty()) origins.push_back(std::move(dev));
  return PageOrigins(std::move(origins));
}

bool PageOrigins::contains_origin(std::string_view origin) const {
  // Only the argument is lowered here, so the stored origins must be lower-case already, as
  // for_app() makes them.
  return std::find(origins_.begin(), origins_.end(), text::ascii_lower(origin)) != origins_.end();
}

bool PageOrigins::is_own(std::string_view url) const {
  const std::string origin = origin_of(url);
  return !origin.empty() && contains_origin(origin);
}

ForeignNavigation classify_foreign(std::string_view url) {
  const std::string scheme = text::ascii_lower(scheme_of(url));
  // Needs only the part before the colon, since "mailto:" has no "://" and therefore no origin.
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return ForeignNavigation::OpenInBrowser;
  // In-page documents (a PDF shown from a blob, an empty frame) carry no origin of their own.
  if (scheme == "about" || scheme == "blob" || scheme == "data") return ForeignNavigation::Allow;
  // Everything else ends here, including "file:" and text without a colon.
  return ForeignNavigation::Refuse;
}

}  // namespace ruvo::platform
