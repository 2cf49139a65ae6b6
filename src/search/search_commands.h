#pragma once
// search_folder and search_cancel, served by the managed SearchManager over the open folder.
//
//   search_folder {query, regex?, caseSensitive?, wholeWord?, onEvent}  -> id; results on onEvent
//   search_cancel {id}                                                  -> null

#include "lib/registry.h"

namespace ruvo {

Result<void> register_search_commands(Registry& registry);

}  // namespace ruvo
