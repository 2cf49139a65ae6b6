#pragma once
// history:* rows: the local history of the document the page shows.
//
//   history:list {path}                 {"versions":[...newest first], "corrupt":[{"id","reason"}]}
//   history:read {path, id}             {"id","timeMs","size","hash","reason","content"}
//   history:remove {path, id}           true when there was such a version
//   history:keep {path, content}        the text the page had loaded of a document that another
//                                       program changed ("external"); the path must be in the scope
//   history:configure {enabled?, maxAgeDays?, maxPerFile?, maxTotalMb?}   the settings in force
//
// Paths are documents' paths; the store names its files by their hash and every version by a
// number, so no argument can name a file outside the history folder.

#include <memory>

#include "history/local_history.h"
#include "lib/registry.h"

namespace ruvo::history {

Result<void> register_history_commands(Registry& registry, std::shared_ptr<LocalHistory> history);

}  // namespace ruvo::history
