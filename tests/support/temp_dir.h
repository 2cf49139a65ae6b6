#pragma once
// A real temporary folder for tests that touch the disk, removed with everything in it afterwards.
//
//   TempDir dir;
//   dir.file("notes/a.md", "# A");        // creates the folders on the way; returns the path
//   EXPECT_EQ(dir.read("notes/a.md"), "# A");

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ruvo::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    // Canonical from the start, so expectations can compare with resolved paths.
    path_ = std::filesystem::canonical(path_).string();
  }
  ~TempDir() {
    // A test may have taken its own permissions away to provoke a failure.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view rel) const { return path_ + "/" + std::string(rel); }

  // Creates a file (and its folders) with `content`.
  std::string file(std::string_view rel, std::string_view content = "") const {
    const std::string p = *this / rel;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string dir(std::string_view rel) const {
    const std::string p = *this / rel;
    std::filesystem::create_directories(p);
    return p;
  }
  std::string link(std::string_view rel, const std::string& target) const {
    const std::string p = *this / rel;
    std::filesystem::create_symlink(target, p);
    return p;
  }
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const { return std::filesystem::exists(*this / rel); }

 private:
  std::string path_;
};

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string TempDir::read(std::string_view rel) const { return slurp(*this / rel); }

}  // namespace ruvo::testing
