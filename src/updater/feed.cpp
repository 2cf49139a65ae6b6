/*
 * Reads a release feed into a Feed and picks the download for one platform. parse_feed takes the
 * version, notes and date first, then either a platform table or one top-level download, and
 * has_platforms records which. download_for relies on that flag: it searches the table when set
 * and dereferences `single` otherwise. Parse faults share one error text, while a platform without
 * a release gets its own.
 */
#include "updater/feed.h"

#include <nlohmann/json.hpp>

namespace ruvo::updater {
namespace {

using Json = nlohmann::json;

Error invalid_feed() { return make_error(std::string(kInvalidFeed)); }

// Refuses a range that runs past the end, so callers may probe a short text. `out` is usable only
// when the answer is true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, as it indexes the table. In 2024, divisible by 4 but not by 100,
// February has 29 days; in 1900, divisible by 100 but not by 400, it has 28.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// An optional string member: absent or null reads as none; any other non-string is a fault.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return invalid_feed();
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

bool is_rfc3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The shortest valid text, "2024-02-29T12:00:00Z", has 20 characters. Testing the size before
  // the separators keeps the fixed indexes, s[19] below included, inside the text.
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second))
    return false;
  // The month range is tested before days_in_month uses it. Second 60 is let through for leap
  // seconds.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60)
    return false;
  std::size_t at = 19;
  if (s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return false;
  }
  if (at == s.size()) return false;
  if (s[at] == 'Z' || s[at] == 'z') return at + 1 == s.size();
  int off_hour, off_minute;
  return (s[at] == '+' || s[at] == '-') && at + 6 == s.size() && digits(s, at + 1, 2, off_hour) &&
         s[at + 3] == ':' && digits(s, at + 4, 2, off_minute) && off_hour <= 23 && off_minute <= 59;
}

Result<Feed> parse_feed(std::string_view body) {
  // With exceptions off, malformed JSON yields a discarded value, which fails the object test.
  Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return invalid_feed();

  Feed feed;
  auto version_member = json.find("version");
  // `name` is consulted only when `version` is absent; a null `version` refuses the feed.
  if (version_member == json.end()) version_member = json.find("name");
  if (version_member == json.end() || !version_member->is_string()) return invalid_feed();
  auto version = parse_version(version_member->get<std::string>());
  if (!version.ok()) return invalid_feed();
  feed.version = std::move(version).value();

  RUVO_ASSIGN_OR_RETURN(feed.notes, optional_text(json, "notes"));

  RUVO_ASSIGN_OR_RETURN(auto date, optional_text(json, "pub_date"));
  if (date && !is_rfc3339(*date)) return invalid_feed();
  feed.pub_date = std::move(date);

  auto platforms = json.find("platforms");
  if (platforms != json.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return invalid_feed();
    feed.has_platforms = true;
    for (const auto& [key, entry] : platforms->items()) {
      if (!entry.is_object()) return invalid_feed();
      auto url = optional_text(entry, "url");
      auto signature = optional_text(entry, "signature");
      // A member of the wrong type refuses the whole feed, but an entry that merely lacks one is
      // skipped, so the other platforms stay usable.
      if (!url.ok() || !signature.ok()) return invalid_feed();
      if (url.value() && signature.value())
        feed.platforms.emplace(key, Download{*url.value(), *signature.value()});
    }
    return feed;
  }

  auto url = optional_text(json, "url");
  auto signature = optional_text(json, "signature");
  if (!url.ok() || !signature.ok() || !url.value() || !signature.value()) return invalid_feed();
  feed.single = Download{*url.value(), *signature.value()};
  return feed;
}

Result<Download> Feed::download_for(const Target& target) const {
  if (!has_platforms) return *single;
  const std::string base = target.os + "-" + target.arch;
  if (target.kind) {
    if (auto it = platforms.find(base + "-" + *target.kind); it != platforms.end()) return it->second;
  }
  if (auto it = platforms.find(base); it != platforms.end()) return it->second;
  std::string tried = target.kind ? "`" + base + "-" + *target.kind + "` or `" + base + "`" : "`" + base + "`";
  return make_error("the update feed has no release for the platform " + tried);
}

}  // namespace ruvo::updater
