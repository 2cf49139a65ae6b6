#pragma once
// Path text, component by component, without touching the disk. Paths are byte strings: names on
// disk need not be UTF-8, and comparisons are exact on bytes (no case folding, no normalisation).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo::workspace::paths {

bool is_absolute(std::string_view path);

// True when any component is "..", judged on the text as given.
bool has_parent_ref(std::string_view path);

// The components of `path`; empty components (doubled or trailing separators) and "." are dropped,
// so "/a//b/./c/" has the components a, b, c.
std::vector<std::string_view> components(std::string_view path);

// True when `path` is `base` or lies below it, comparing whole components: /a/bc is not below /a/b.
bool is_within(std::string_view path, std::string_view base);
inline bool same_path(std::string_view a, std::string_view b) {
  return components(a) == components(b) && is_absolute(a) == is_absolute(b);
}

// The folder part and the last component of an absolute path; nothing for "/" (no parent).
struct Split {
  std::string parent;
  std::string name;
};
std::optional<Split> split_last(std::string_view path);

std::string join(std::string_view folder, std::string_view name);

// The last component, or empty for "/".
std::string_view file_name(std::string_view path);

}  // namespace ruvo::workspace::paths
