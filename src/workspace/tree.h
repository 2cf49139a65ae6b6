#pragma once
// The open folder's tree as the sidebar shows it: only what the editor can open and the folders
// that lead there. Hidden entries, links and build-output folders are never visited, which is
// what keeps a walk of a large project short. The tree is walked afresh on every request.

#include <string>
#include <string_view>
#include <vector>

#include "lib/registry.h"
#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

struct FileNode {
  std::string name;  // the entry's own name, invalid UTF-8 replaced
  std::string path;  // the folder's path joined with the name
  bool is_dir = false;
  std::vector<FileNode> children;  // in tree order; always empty for a file
};
void to_json(Json& out, const FileNode& node);

struct OpenedFolder {
  std::string root;
  std::vector<FileNode> tree;
};
void to_json(Json& out, const OpenedFolder& folder);

// The compact JSON text of a tree and of an opened folder, the same text as serialising their
// documents above, written straight from the nodes: a large project has a hundred thousand nodes,
// and building a document of them only to serialise it once cost twice the walk itself.
std::string tree_json_text(const std::vector<FileNode>& nodes);
std::string opened_folder_json_text(const OpenedFolder& folder);

// Folders that are never listed (exact names, letter case included).
bool is_never_listed_folder(std::string_view name);

// Orders one group of sibling nodes: by full Unicode lower-case name, then by the name's bytes.
// Stable, so equal names keep the order they came in.
void sort_nodes(std::vector<FileNode>& nodes);

// One folder's listing as the tree shows it: its folders, then its files, each group sorted.
std::vector<FileNode> folders_then_files(std::vector<FileNode> folders, std::vector<FileNode> files);

// The listed entries of `folder` (a canonical path), recursively: folders first, then files, each
// group sorted. One unreadable subfolder fails the whole walk with "folderReadFailed: ...".
Result<std::vector<FileNode>> build_tree(const Path& folder);

Result<OpenedFolder> set_root_dir(RuvoState& state, std::string_view path);
Result<std::vector<FileNode>> list_tree(RuvoState& state);
Result<void> clear_workspace(RuvoState& state);

}  // namespace ruvo::workspace
