#include "platform/updater_services.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/app_config.h"
#include "platform/services/process_restart.h"
#include "updater/first_start.h"
#include "updater/updater_commands.h"

namespace ruvo::platform {
namespace {

// The bridge runs the updater's rows on a worker thread, where the work simply runs. Called on the
// main thread (a host that dispatches everything there), the loop keeps turning meanwhile, so the
// page keeps drawing and receives its channel messages.
Result<Json> run_beside_main_loop(const updater::Work& work) {
  if (!g_main_context_is_owner(g_main_context_default())) return work();
  struct Outcome {
    std::optional<Result<Json>> result;
    std::atomic<bool> done{false};
  };
  auto outcome = std::make_shared<Outcome>();
  GMainContext* context = g_main_context_default();
  std::thread worker([outcome, work, context] {
    outcome->result.emplace(work());
    outcome->done.store(true, std::memory_order_release);
    g_main_context_wakeup(context);
  });
  while (!outcome->done.load(std::memory_order_acquire)) g_main_context_iteration(context, TRUE);
  worker.join();
  return std::move(*outcome->result);
}

// Settles this start of an installed update and answers whether it is one that the page confirms.
// The launcher has counted it already; an installation from before the launcher has the program
// count its own start, and return to the previous tree itself when the last one never confirmed.
// Failures here never stop the application from starting.
bool settle_first_start(const ProgramImage& image, const std::filesystem::path& install_dir) {
  if (image.launcher.empty()) {
    auto kind = updater::begin_start(install_dir, updater::this_start());
    if (!kind.ok()) {
      std::fprintf(stderr, "ruvo: %s\n", kind.error().c_str());
      return false;
    }
    if (kind.value() == updater::StartKind::RolledBack) {
      std::fprintf(stderr, "ruvo: the updated version did not start; returning to the previous one\n");
      if (auto restarted = exec_program_image(image); !restarted.ok())
        std::fprintf(stderr, "ruvo: %s\n", restarted.error().c_str());
      return false;
    }
  }
  return updater::start_pending(install_dir);
}

// "updater:started": the page is on screen. The first call of a start that tries an update makes
// the update final; every call answers the notice of a return to the previous version, once.
Result<void> register_start_row(Registry& registry, const std::filesystem::path& install_dir, bool trial,
                                bool self_managed) {
  auto confirming = std::make_shared<std::atomic<bool>>(trial);
  Command row{"updater:started", {}, [install_dir, confirming, self_managed](const Args&, Host&) {
                if (confirming->exchange(false)) {
                  if (auto confirmed = updater::confirm_started(install_dir); !confirmed.ok())
                    std::fprintf(stderr, "ruvo: %s\n", confirmed.error().c_str());
                }
                const auto notice = self_managed ? updater::take_return_notice(install_dir) : std::nullopt;
                if (!notice) return Answer::value(Json(nullptr));
                return Answer::value(Json{{"failed", notice->failed}, {"restored", notice->restored}});
              }};
  // Removing the previous tree and syncing the folder is disk work: off the main thread.
  row.affinity = Affinity::AnyThread;
  return registry.add(std::move(row));
}

}  // namespace

Result<void> register_updater_services(Registry& registry) { return register_updater_services_from(registry, {}); }

Result<void> register_updater_services_from(Registry& registry, const std::optional<FeedSource>& feed) {
  const auto fail = [](const std::string& why) { return make_error("failed to initialise the updater: " + why); };
  auto config = parse_app_config(embedded_app_config());
  if (!config.ok()) return fail(config.error());
  updater::TransportPolicy transport;
  if (feed) {
    config->updater.endpoints = feed->endpoints;
    config->updater.pubkey = feed->pubkey;
    transport.ca_file = feed->ca_file;
  }
  auto image = current_program_image();
  if (!image.ok()) return fail(image.error());
  const std::filesystem::path executable(image->executable);
  const std::filesystem::path install_dir = executable.parent_path();

  updater::UpdaterConfig settings{
      config->updater.endpoints,
      config->updater.pubkey,
      config->version,
      // The package kind is not known for this build: only "linux-<arch>" feed entries apply.
      updater::Target{RUVO_TARGET_OS, RUVO_TARGET_ARCH, std::nullopt},
      updater::InstallLayout{install_dir, executable.filename().string(), config->identifier},
      transport,
  };
  // Only a tree the updater installed has a first start to settle.
  const bool self_managed = updater::check_self_managed(settings.layout, nullptr).ok();
  const bool trial = self_managed && settle_first_start(image.value(), install_dir);
  if (auto row = register_start_row(registry, install_dir, trial, self_managed); !row.ok()) return fail(row.error());

  if (auto rows = updater::register_updater_commands(
          registry, std::make_shared<updater::Updater>(std::move(settings)), run_beside_main_loop);
      !rows.ok())
    return fail(rows.error());
  return {};
}

void settle_unserved_start() {
  auto image = current_program_image();
  if (!image.ok()) return;
  const auto install_dir = std::filesystem::path(image->executable).parent_path();
  if (auto undone = updater::undo_start(install_dir, updater::this_start()); !undone.ok())
    std::fprintf(stderr, "ruvo: %s\n", undone.error().c_str());
}

}  // namespace ruvo::platform
