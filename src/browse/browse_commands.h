#pragma once
// fs_home_dir, fs_list_dir, fs_read_file and fs_write_file.

#include "lib/registry.h"

namespace ruvo {

// Fails on the first name that is already registered; hosts stop start-up on it.
Result<void> register_browse_commands(Registry& registry);

}  // namespace ruvo
