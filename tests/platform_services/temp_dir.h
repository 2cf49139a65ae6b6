/*
 * Ties a uniquely named folder to the lifetime of one object and reads, writes and checks files in
 * it by relative name.
 */
#pragma once
// A fresh folder under $TMPDIR for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ruvo::platform::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruvo-services-XXXXXX").string();
    // mkdtemp fills in the X characters inside pattern, which then holds the final name; on
    // failure path_ stays empty.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  // A copy would remove the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  void write(std::string_view name, std::string_view bytes) const {
    auto target = std::filesystem::path(*this / name);
    // Lets name contain subfolders, as in a/b.txt.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << bytes;
  }
  std::string read(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(*this / name); }

 private:
  std::string path_;
};

}  // namespace ruvo::platform::testing
