#pragma once
// One folder of the open folder's tree, listed again on its own. The sidebar follows changes on
// disk by listing only the folders a change touched: a folder's own entries (its subfolders with
// no children, since the page keeps what it already has of them), or a new folder with everything
// below it. A whole-tree walk of a large project costs far more than either.

#include <string_view>
#include <vector>

#include "lib/result.h"
#include "workspace/ruvo_state.h"
#include "workspace/tree.h"

namespace ruvo::workspace {

// The listed entries of `path`, a folder inside the root (or the root itself), filtered and sorted
// as build_tree does. `recursive` false lists the folder's own entries only, every subfolder with
// an empty `children`; true lists the whole subtree. Errors: the path checks of the scope,
// "noWorkspace", "notFound" for a folder that is gone, "notAFolder", "folderReadFailed: ...".
Result<std::vector<FileNode>> list_folder(RuvoState& state, std::string_view path, bool recursive);

}  // namespace ruvo::workspace
