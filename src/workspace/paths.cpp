/*
 * Splits and compares paths as plain text. The comparisons and split_last build on components,
 * which ignores doubled separators and "." but keeps ".." as an ordinary name, so nothing here
 * resolves a parent reference. The views returned point into the caller's path and must not
 * outlive it.
 */
#include "workspace/paths.h"

namespace ruvo::workspace::paths {

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // A trailing separator or an empty path gives one last pass with an empty part, which is
  // dropped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
    start = end + 1;
  }
  return out;
}

bool has_parent_ref(std::string_view path) {
  for (std::string_view part : components(path))
    if (part == "..") return true;
  return false;
}

bool is_within(std::string_view path, std::string_view base) {
  // Components lose the leading separator, so without this test "/a" and "a" would count as the
  // same.
  if (is_absolute(path) != is_absolute(base)) return false;
  const auto p = components(path);
  const auto b = components(base);
  if (b.size() > p.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (p[i] != b[i]) return false;
  return true;
}

std::optional<Split> split_last(std::string_view path) {
  const auto parts = components(path);
  if (parts.empty()) return std::nullopt;
  Split split;
  split.parent = is_absolute(path) ? "/" : "";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // The root already ends in a separator: "/a/b/c" gives "/a/b" and "c", while "/a" gives "/"
    // and "a".
    if (i > 0) split.parent += '/';
    split.parent += parts[i];
  }
  split.name = parts.back();
  return split;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string_view file_name(std::string_view path) {
  // Walks back over separators and "." components without building the component list: the tree
  // walk asks this for every entry.
  std::size_t end = path.size();
  // For "/a/b/./" the first pass finds "." and steps back, and the second returns "b".
  while (end > 0) {
    while (end > 0 && path[end - 1] == '/') --end;
    std::size_t start = end;
    while (start > 0 && path[start - 1] != '/') --start;
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") return part;
    end = start;
  }
  return {};
}

}  // namespace ruvo::workspace::paths
