#pragma once
// Test material for the updater: temporary folders, archives written entry by entry (so bad
// entries can be made on purpose), and minisign key pairs and signatures made with the minisign
// program itself.

#include <filesystem>
#include <string>
#include <vector>

namespace ruvo::updater::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ArchiveEntry {
  enum class Kind { File, Dir, Symlink, Hardlink, Fifo };
  std::string name;
  Kind kind = Kind::File;
  std::string data;  // file contents
  std::string link;  // target of a symbolic or hard link
  int mode = 0644;
};

inline ArchiveEntry file(std::string name, std::string data, int mode = 0644) {
  return {std::move(name), ArchiveEntry::Kind::File, std::move(data), "", mode};
}
inline ArchiveEntry dir(std::string name) { return {std::move(name), ArchiveEntry::Kind::Dir, "", "", 0755}; }
inline ArchiveEntry symlink(std::string name, std::string target) {
  return {std::move(name), ArchiveEntry::Kind::Symlink, "", std::move(target), 0777};
}
inline ArchiveEntry hardlink(std::string name, std::string target) {
  return {std::move(name), ArchiveEntry::Kind::Hardlink, "", std::move(target), 0644};
}
inline ArchiveEntry fifo(std::string name) { return {std::move(name), ArchiveEntry::Kind::Fifo, "", "", 0644}; }

// A gzip-compressed tar archive holding `entries` as given, names unchecked.
void write_tar_gz(const std::filesystem::path& file, const std::vector<ArchiveEntry>& entries);

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);
std::string base64(const std::string& bytes);

// A fresh minisign key pair without a password.
class MinisignKey {
 public:
  explicit MinisignKey(const std::filesystem::path& dir);
  // Base64 of the public key file, the form the configuration carries.
  std::string public_key() const;
  // Base64 of the signature file for `file` (prehashed by default, legacy on request), with
  // minisign's own trusted comment unless one is given.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "") const;

 private:
  std::filesystem::path public_file_;
  std::filesystem::path secret_file_;
};

}  // namespace ruvo::updater::testing
