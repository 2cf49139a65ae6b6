#include "updater/updater_commands.h"

namespace ruvo::updater {
namespace {

DownloadEvents to_channel(const Channel& channel) {
  // A page that went away mid-download does not stop the installation.
  return [channel](const DownloadEvent& e) { (void)channel.send(to_json(e)); };
}

Result<Json> done(Result<void> result) {
  RUVO_TRY(std::move(result));
  return Json(nullptr);
}

}  // namespace

Result<void> register_updater_commands(Registry& registry, std::shared_ptr<Updater> updater,
                                       RunOffThread run) {
  const ArgSpec rid{"rid", ArgType::U32};
  const ArgSpec on_event{"onEvent", ArgType::Channel};
  // Checks, downloads and installs wait on the network and the disk for seconds; they run on any
  // thread (the updater locks its own state), so no other command waits for them.
  Command rows[] = {
      {"updater:check", {},
       [updater, run](const Args&, Host&) {
         return Answer::from(run([updater]() -> Result<Json> {
           RUVO_ASSIGN_OR_RETURN(const auto found, updater->check());
           return found ? Json(*found) : Json(nullptr);
         }));
       }},
      {"updater:download", {rid, on_event},
       [updater, run](const Args& a, Host&) {
         return Answer::from(run([updater, id = a.u32("rid"), events = to_channel(a.channel("onEvent"))] {
           return done(updater->download(id, events));
         }));
       }},
      {"updater:install", {rid},
       [updater, run](const Args& a, Host&) {
         return Answer::from(run([updater, id = a.u32("rid")] { return done(updater->install(id)); }));
       }},
      {"updater:download_and_install", {rid, on_event},
       [updater, run](const Args& a, Host&) {
         return Answer::from(run([updater, id = a.u32("rid"), events = to_channel(a.channel("onEvent"))] {
           return done(updater->download_and_install(id, events));
         }));
       }},
      {"resources:close", {rid},
       [updater](const Args& a, Host&) {
         updater->release(a.u32("rid"));
         return Answer::null();
       }},
  };
  for (Command& row : rows) {
    if (row.name != "resources:close") row.affinity = Affinity::AnyThread;
    RUVO_TRY(registry.add(std::move(row)));
  }
  return {};
}

}  // namespace ruvo::updater
