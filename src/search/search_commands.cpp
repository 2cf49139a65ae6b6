#include "search/search_commands.h"

#include "search/folder_search.h"
#include "workspace/errors.h"
#include "workspace/ruvo_state.h"

namespace ruvo {

using search::SearchManager;

Result<void> register_search_commands(Registry& registry) {
  // Starting one only compiles the query and opens the root; the walk and the reads run on the
  // search's own threads, so the row stays on the main thread, where a new search must cancel the
  // last in the order the page sent them.
  RUVO_TRY(registry.add({"search_folder",
                         {{"query", ArgType::String},
                          {"regex", ArgType::Bool, true},
                          {"caseSensitive", ArgType::Bool, true},
                          {"wholeWord", ArgType::Bool, true},
                          {"onEvent", ArgType::Channel}},
                         [](const Args& a, Host& host) -> Answer {
                           auto* searches = host.state.find<SearchManager>();
                           auto* state = host.state.find<workspace::RuvoState>();
                           if (searches == nullptr || state == nullptr) return Answer::error("the host manages no state for this command");
                           auto root = state->root();
                           if (!root.ok()) return Answer::error(root.error());
                           if (!root.value()) return Answer::error(std::string(workspace::code::kNoWorkspace));
                           search::Query query{a.str("query"), a.opt_bool("regex").value_or(false),
                                               a.opt_bool("caseSensitive").value_or(false), a.opt_bool("wholeWord").value_or(false)};
                           return Answer::from(searches->start(*root.value(), query, a.channel("onEvent")));
                         }}));
  RUVO_TRY(registry.add({"search_cancel", {{"id", ArgType::U32}}, with_state<SearchManager>([](SearchManager& m, const Args& a) {
                           m.cancel(a.u32("id"));
                           return Result<void>{};
                         })}));
  return {};
}

}  // namespace ruvo
