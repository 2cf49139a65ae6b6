#pragma once
// fs_home_dir, fs_list_dir, fs_read_file and fs_write_file.

#include "lib/registry.h"

namespace ruvo {

void register_browse_commands(Registry& registry);

}  // namespace ruvo
