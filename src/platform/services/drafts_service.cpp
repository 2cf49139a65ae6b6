// drafts:*: unsaved edits kept in the application's data folder until the document is saved or
// its edits are discarded (see drafts.h).
#include <memory>

#include "platform/services/drafts.h"
#include "platform/services/service_rows.h"
#include "platform/services/xdg_dirs.h"

namespace ruvo::platform {

Result<void> register_drafts_service(Registry& registry, ShellContext& shell) {
  auto drafts = std::make_shared<DraftStore>(join_path(join_path(xdg_data_home(), shell.config.identifier), "drafts"));
  const ArgSpec key{"key", ArgType::String};
  return add_rows(registry, {
      {"drafts:write", {key, {"content", ArgType::String}, {"meta", ArgType::Any, true}},
       [drafts](const Args& args, Host&) {
         const Json* meta = args.opt_json("meta");
         return Answer::from(drafts->write(args.str("key"), args.str("content"), meta ? *meta : Json(nullptr)));
       }},
      {"drafts:list", {}, [drafts](const Args&, Host&) { return Answer::from(drafts->list()); }},
      {"drafts:read", {key}, [drafts](const Args& args, Host&) { return Answer::from(drafts->read(args.str("key"))); }},
      {"drafts:remove", {key},
       [drafts](const Args& args, Host&) { return Answer::from(drafts->remove(args.str("key"))); }},
  });
}

}  // namespace ruvo::platform
