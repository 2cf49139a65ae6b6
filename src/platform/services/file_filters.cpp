/*
 * Turns the filter list of a page into display names with glob patterns. parse_file_filters checks
 * the shape of the JSON and sends each extension through extension_glob. The first malformed part
 * fails the whole list, so a caller gets either all filters or an error.
 */
#include "platform/services/file_filters.h"

#include <cctype>

namespace ruvo::platform {

std::string extension_glob(std::string_view extension) {
  // Must come before the loop, which would bracket the star as a literal and give "*.[*]".
  if (extension == "*") return "*";
  std::string glob = "*.";
  for (char c : extension) {
    // The cctype functions are undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') {
      glob += '[';  // a glob metacharacter stands for itself inside brackets
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

Result<std::vector<FileFilter>> parse_file_filters(const Json* filters) {
  std::vector<FileFilter> out;
  if (filters == nullptr || filters->is_null()) return out;
  auto invalid = [](std::string_view why) { return make_error("invalid filters: " + std::string(why)); };
  if (!filters->is_array()) return invalid("expected an array");
  for (const Json& filter : *filters) {
    if (!filter.is_object()) return invalid("each filter must be an object");
    auto name = filter.find("name");
    auto extensions = filter.find("extensions");
    if (name == filter.end() || !name->is_string()) return invalid("a filter needs a string \"name\"");
    if (extensions == filter.end() || !extensions->is_array())
      return invalid("a filter needs an array \"extensions\"");
    FileFilter parsed{name->get<std::string>(), {}};
    for (const Json& extension : *extensions) {
      if (!extension.is_string() || extension.get_ref<const std::string&>().empty())
        return invalid("extensions must be non-empty strings");
      std::string_view text = extension.get_ref<const std::string&>();
      // One leading dot is optional: ".md" and "md" both give "*.[mM][dD]". Later dots stay, so
      // "tar.gz" becomes "*.[tT][aA][rR].[gG][zZ]".
      if (text.starts_with('.')) text.remove_prefix(1);
      parsed.patterns.push_back(extension_glob(text));
    }
    out.push_back(std::move(parsed));
  }
  return out;
}

}  // namespace ruvo::platform
