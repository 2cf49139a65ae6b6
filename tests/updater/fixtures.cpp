/*
 * Builds what the updater tests work on: a folder that lives as long as its object, tar.gz files
 * made through libarchive, and keys and signatures made by running the minisign program through
 * the shell. Keys and signatures land on disk first, are read back as raw bytes and are returned
 * in base64. A MinisignKey keeps only the paths of its two files, so the folder it was given must
 * outlive it.
 */
#include "fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ruvo::updater::testing {
namespace fs = std::filesystem;

// mkdtemp replaces the six X characters inside the string it is given, so the pattern must be a
// writable copy, and path_ is taken from it only after the call succeeded.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "ruvo-updater-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void write_tar_gz(const fs::path& file, const std::vector<ArchiveEntry>& entries) {
  archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  if (archive_write_open_filename(out, file.c_str()) != ARCHIVE_OK)
    throw std::runtime_error("cannot write archive");
  for (const ArchiveEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.kind) {
      case ArchiveEntry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size has to be set before the header is written, because tar stores the length ahead
        // of the contents.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case ArchiveEntry::Kind::Dir: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case ArchiveEntry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.link.c_str());
        break;
      case ArchiveEntry::Kind::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A hard link is a regular entry with a target and no contents of its own, so neither a
        // size nor data is written for it.
        archive_entry_set_hardlink(entry, e.link.c_str());
        break;
      case ArchiveEntry::Kind::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    archive_write_header(out, entry);
    if (e.kind == ArchiveEntry::Kind::File) archive_write_data(out, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a closing NUL: 3 bytes give 4 characters plus 1, and the string
  // keeps 4.
  out.pop_back();  // the terminating NUL
  return out;
}

namespace {
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }
}  // namespace

MinisignKey::MinisignKey(const fs::path& dir)
    : public_file_(dir / "test.pub"), secret_file_(dir / "test.key") {
  run("minisign -G -f -W -p " + quoted(public_file_) + " -s " + quoted(secret_file_));
}

std::string MinisignKey::public_key() const { return base64(read_text(public_file_)); }

std::string MinisignKey::sign(const fs::path& file, bool legacy, const std::string& trusted_comment) const {
  fs::path sig = file;
  // Appends to the file name, so release.tar.gz gives release.tar.gz.minisig beside it, where a
  // test can read the raw signature text afterwards.
  sig += ".minisig";
  const std::string comment = trusted_comment.empty() ? "" : "-t " + quoted(fs::path(trusted_comment)) + " ";
  run("minisign -S " + std::string(legacy ? "-l " : "") + comment + "-s " + quoted(secret_file_) + " -m " +
      quoted(file) + " -x " + quoted(sig));
  return base64(read_text(sig));
}

}  // namespace ruvo::updater::testing
