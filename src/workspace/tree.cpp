#include "workspace/tree.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "text/json.h"
#include "text/lower.h"
#include "text/utf8.h"
#include "workspace/beneath.h"
#include "workspace/errors.h"
#include "workspace/extensions.h"
#include "workspace/fsys.h"
#include "workspace/paths.h"
#include "workspace/scope.h"

namespace ruvo::workspace {
namespace {

// How the walk types an entry: the directory entry's own type (d_type), which every local Linux
// file system fills in, so a listed or skipped file costs no system call at all. Only when the file
// system leaves the type unknown does the walk ask lstat.
enum class EntryType { Skip, File, Folder };

EntryType type_of(const dirent& entry, int dir_fd) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Skip;
    type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
  }
  if (type == DT_REG) return EntryType::File;
  if (type == DT_DIR) return EntryType::Folder;
  return EntryType::Skip;  // links (never followed, so the walk cannot loop), devices, sockets, pipes
}

// Walks beneath a descriptor of the root: each folder is opened by its path relative to the root,
// beneath it, so a folder swapped for a link to elsewhere while the walk runs is never entered.
struct Walker {
  int root_fd;

  // `rel` is the folder's path below the root as bytes (for the system), `shown` its full path as
  // text.
  Result<std::vector<FileNode>> walk_open(UniqueFd fd, const std::string& rel, const std::string& shown) {
    std::vector<FileNode> folders;
    std::vector<FileNode> files;
    std::vector<std::string> subfolders;  // raw names, listed before descending
    {
      const int dir_fd = fd.get();
      fsys::UniqueDir dir(::fdopendir(dir_fd));
      if (!dir) return fail_os(code::kFolderReadFailed, errno);
      (void)fd.release();  // the DIR owns the descriptor now
      while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name.front() == '.') continue;  // hidden entries, "." and ".."
        const EntryType type = type_of(*entry, dir_fd);
        if (type == EntryType::File) {
          if (!is_listed_type(name)) continue;
          std::string text = text::decode_lossy(name);
          std::string path = paths::join(shown, text);
          files.push_back(FileNode{std::move(text), std::move(path), false, {}});
        } else if (type == EntryType::Folder && !is_never_listed_folder(name)) {
          subfolders.emplace_back(name);
        }
      }
    }
    // The folder is closed before descending, so the walk holds one descriptor however deep it goes.
    for (const std::string& name : subfolders) {
      const std::string child_rel = rel.empty() ? name : rel + '/' + name;
      std::string text = text::decode_lossy(name);
      std::string child_shown = paths::join(shown, text);
      UniqueFd child;
      // O_NOFOLLOW: an entry swapped for a link since it was listed is not followed.
      if (int err = beneath::open(root_fd, child_rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, child)) {
        // Vanished, changed kind, or now leads outside (a folder on the way became a link).
        if (err == ENOENT || err == ENOTDIR || err == ELOOP || err == EXDEV) continue;
        return fail_os(code::kFolderReadFailed, err);
      }
      RUVO_ASSIGN_OR_RETURN(auto children, walk_open(std::move(child), child_rel, child_shown));
      folders.push_back(FileNode{std::move(text), std::move(child_shown), true, std::move(children)});
    }
    return folders_then_files(std::move(folders), std::move(files));
  }
};

}  // namespace

void to_json(Json& out, const FileNode& node) {
  out = Json{{"name", node.name}, {"path", node.path}, {"isDir", node.is_dir}, {"children", node.children}};
}

void to_json(Json& out, const OpenedFolder& folder) {
  out = Json{{"root", folder.root}, {"tree", folder.tree}};
}

namespace {

void append_tree(std::string& out, const std::vector<FileNode>& nodes) {
  out.push_back('[');
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const FileNode& node = nodes[i];
    if (i > 0) out.push_back(',');
    out += R"({"name":)";
    text::append_json_string(out, node.name);
    out += R"(,"path":)";
    text::append_json_string(out, node.path);
    out += node.is_dir ? R"(,"isDir":true,"children":)" : R"(,"isDir":false,"children":)";
    append_tree(out, node.children);
    out.push_back('}');
  }
  out.push_back(']');
}

}  // namespace

std::string tree_json_text(const std::vector<FileNode>& nodes) {
  std::string out;
  append_tree(out, nodes);
  return out;
}

std::string opened_folder_json_text(const OpenedFolder& folder) {
  std::string out = R"({"root":)";
  text::append_json_string(out, folder.root);
  out += R"(,"tree":)";
  append_tree(out, folder.tree);
  out.push_back('}');
  return out;
}

bool is_never_listed_folder(std::string_view name) {
  return name == "dist" || name == "target" || name == "node_modules";
}

std::vector<FileNode> folders_then_files(std::vector<FileNode> folders, std::vector<FileNode> files) {
  sort_nodes(folders);
  sort_nodes(files);
  folders.reserve(folders.size() + files.size());
  std::move(files.begin(), files.end(), std::back_inserter(folders));
  return folders;
}

void sort_nodes(std::vector<FileNode>& nodes) {
  if (nodes.size() < 2) return;
  struct Keyed {
    std::string key;
    FileNode node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(nodes.size());
  for (FileNode& n : nodes) {
    std::string key = text::to_lower(n.name);
    keyed.push_back({std::move(key), std::move(n)});
  }
  // std::string compares bytes as unsigned chars, which for UTF-8 is code point order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.node.name < b.node.name;
  });
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i] = std::move(keyed[i].node);
}

Result<std::vector<FileNode>> build_tree(const Path& folder) {
  // The root is canonical: opened through no link, so it is still the folder that was chosen.
  UniqueFd root;
  if (int err = beneath::open_canonical(folder, O_RDONLY | O_DIRECTORY, root)) return fail_os(code::kFolderReadFailed, err);
  UniqueFd first;
  if (int err = beneath::open(root.get(), "", O_RDONLY | O_DIRECTORY, 0, first)) return fail_os(code::kFolderReadFailed, err);
  return Walker{root.get()}.walk_open(std::move(first), "", text::decode_lossy(folder));
}

Result<OpenedFolder> set_root_dir(RuvoState& state, std::string_view path) {
  // Choosing the folder is what grants access: no scope check.
  RUVO_TRY(check_path_text(path));
  RUVO_ASSIGN_OR_RETURN(Path resolved, resolve_fully(Path(path)));
  struct stat st {};
  if (fsys::stat(resolved, st) != 0 || !S_ISDIR(st.st_mode)) return fail(code::kNotAFolder);
  RUVO_ASSIGN_OR_RETURN(auto tree, build_tree(resolved));
  RUVO_TRY(state.root_dir.set(resolved));
  RUVO_TRY(state.authorized_file.set(std::nullopt));
  return OpenedFolder{text::decode_lossy(resolved), std::move(tree)};
}

Result<std::vector<FileNode>> list_tree(RuvoState& state) {
  RUVO_ASSIGN_OR_RETURN(const std::optional<Path> root, state.root());
  if (!root) return fail(code::kNoWorkspace);
  return build_tree(*root);
}

Result<void> clear_workspace(RuvoState& state) {
  RUVO_TRY(state.root_dir.set(std::nullopt));
  return state.authorized_file.set(std::nullopt);
}

}  // namespace ruvo::workspace
