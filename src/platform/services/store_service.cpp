// store:*: the key-value stores in the application's data folder.
#include <memory>

#include "platform/services/service_rows.h"
#include "platform/services/settings_stores.h"
#include "platform/services/xdg_dirs.h"

namespace ruvo::platform {
namespace {

using Stores = std::shared_ptr<SettingsStores>;
using StoreOp = std::function<Answer(KeyValueStore&, const Args&)>;

// A row that opens the named store (reading it on first use) and runs `op` on it; ops that change
// the store restart its save timer.
Command store_row(const Stores& stores, std::string name, std::vector<ArgSpec> extra, bool changes, StoreOp op) {
  // The path is placed before the extra arguments, so store:set takes path, key and value in that
  // order.
  std::vector<ArgSpec> specs{{"path", ArgType::String}};
  specs.insert(specs.end(), extra.begin(), extra.end());
  // The handler holds its own reference to the stores, which keeps them alive for as long as the
  // row exists.
  return {std::move(name), std::move(specs), [stores, changes, op = std::move(op)](const Args& args, Host&) {
            const std::string& path = args.str("path");
            auto store = stores->open(path);
            // A refused name or a failed read is answered here, before `op` gets a store to work
            // on.
            if (!store.ok()) return Answer::error(store.error());
            Answer answer = op(**store, args);
            // Runs after `op`, because the timer is started only if the store is dirty by then.
            // With the default delay of 100 ms, sets at 0 ms and 60 ms lead to one write at about
            // 160 ms.
            if (changes) stores->changed(path);
            return answer;
          }};
}

}  // namespace

// Builds one set of stores that the command rows and the shutdown hook share, so the flush at the
// end sees exactly the stores the page has used. Most rows come from store_row; those that must
// not open a store first, or that report a plain result, are written out.
Result<void> register_store_service(Registry& registry, ShellContext& shell) {
  auto stores = std::make_shared<SettingsStores>(join_path(xdg_data_home(), shell.config.identifier));
  // A change made less than the save delay before the end is still waiting for its timer; this
  // hook writes it out.
  shell.shutdown.push_back([stores](ShellContext&) { stores->flush_all(); });

  const ArgSpec key{"key", ArgType::String};
  // For store:load the work is the opening done by store_row, so the operation itself has nothing
  // left to do.
  auto null = [](KeyValueStore&, const Args&) { return Answer::null(); };
  std::vector<Command> rows{
      store_row(stores, "store:load", {}, false, null),
      {"store:get_store", {{"path", ArgType::String}}, [stores](const Args& args, Host&) {
         const std::string& path = args.str("path");
         // Asks without opening: a store not yet used gives null and its file is not read, while
         // an open one gives back its own path.
         return stores->is_open(path) ? Answer::value(path) : Answer::null();
       }},
      store_row(stores, "store:get", {key}, false,
                [](KeyValueStore& s, const Args& a) { return Answer::value(s.get(a.str("key"))); }),
      store_row(stores, "store:set", {key, {"value", ArgType::Any}}, true,
                [](KeyValueStore& s, const Args& a) {
                  // The value is passed on as JSON rather than as a string, since the argument may
                  // be of any JSON type.
                  s.set(a.str("key"), a.json("value"));
                  return Answer::null();
                }),
      store_row(stores, "store:has", {key}, false,
                [](KeyValueStore& s, const Args& a) { return Answer::value(s.has(a.str("key"))); }),
      store_row(stores, "store:delete", {key}, true,
                [](KeyValueStore& s, const Args& a) { return Answer::value(s.erase(a.str("key"))); }),
      // Stores here have no defaults, so a reset empties the store like a clear.
      store_row(stores, "store:clear", {}, true, [](KeyValueStore& s, const Args&) {
        s.clear();
        return Answer::null();
      }),
      store_row(stores, "store:reset", {}, true, [](KeyValueStore& s, const Args&) {
        s.clear();
        return Answer::null();
      }),
      store_row(stores, "store:keys", {}, false, [](KeyValueStore& s, const Args&) { return Answer::value(s.keys()); }),
      store_row(stores, "store:values", {}, false,
                [](KeyValueStore& s, const Args&) { return Answer::value(s.values()); }),
      store_row(stores, "store:entries", {}, false,
                [](KeyValueStore& s, const Args&) { return Answer::value(s.entries()); }),
      store_row(stores, "store:length", {}, false,
                [](KeyValueStore& s, const Args&) { return Answer::value(s.length()); }),
      {"store:reload", {{"path", ArgType::String}},
       [stores](const Args& args, Host&) { return Answer::from(stores->reload(args.str("path"))); }},
      {"store:save", {{"path", ArgType::String}},
       [stores](const Args& args, Host&) { return Answer::from(stores->save(args.str("path"))); }},
  };
  return add_rows(registry, std::move(rows));
}

}  // namespace ruvo::platform
