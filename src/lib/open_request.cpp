/*
 * Turns the URLs of an open request into local paths. A URL passes through file_url_to_path, which
 * checks the scheme's shape, drops the query and fragment, checks the host, resolves dot segments
 * and then percent-decodes what is left. open_request_paths keeps the URLs that convert and makes
 * their bytes valid text. No state is kept between calls.
 */
#include "lib/open_request.h"

#include <cctype>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"

namespace ruvo {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands, so "%4" and "%zz" survive
    // unchanged. The length test comes first because it guards the two reads. For "%4A" the byte
    // is 4 * 16 + 10 = 74, "J".
    if (in[i] == '%' && i + 2 < in.size() &&
        hex_value(in[i + 1]) >= 0 && hex_value(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> file_url_to_path(std::string_view url) {
  // Scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  std::size_t colon = url.find(':');
  // An empty URL has no colon and leaves here, before url[0] is read. The cast matters because
  // isalpha is undefined for negative char values.
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  std::string_view rest = url.substr(colon + 1);
  // Cut before decoding, so an encoded "%3F" or "%23" stays part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !text::equals_ignoring_case(host, "localhost")) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;  // no hierarchical path

  // Split into segments, dropping "." and resolving ".." as a URL parser does.
  std::vector<std::string_view> segments;
  std::string_view path = rest.substr(1);
  while (true) {
    std::size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (seg == "." || text::equals_ignoring_case(seg, "%2e")) {
      if (last) segments.emplace_back("");
    } else if (seg == ".." || text::equals_ignoring_case(seg, ".%2e") || text::equals_ignoring_case(seg, "%2e.") ||
               text::equals_ignoring_case(seg, "%2e%2e")) {
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end leaves an empty segment, which keeps the trailing slash:
      // "/a/b/.." drops "b" and gives "/a/". A ".." with nothing left to drop stays at the root.
      if (last) segments.emplace_back("");
    } else {
      segments.push_back(seg);
    }
    if (last) break;
    path.remove_prefix(slash + 1);
  }

  std::string out;
  for (std::string_view seg : segments) {
    out.push_back('/');
    out += percent_decode(seg);
  }
  if (out.empty()) out.push_back('/');
  return out;
}

std::vector<std::string> open_request_paths(std::span<const std::string> urls) {
  std::vector<std::string> paths;
  for (const std::string& url : urls)
    if (auto path = file_url_to_path(url)) paths.push_back(text::decode_lossy(std::move(*path)));
  return paths;
}

}  // namespace ruvo
