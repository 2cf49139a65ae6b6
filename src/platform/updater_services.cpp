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

// The first start of an update: either it is confirmed once the main loop turns, or (when the last start never got that far) the previous installation comes back
// and replaces this process. Failures here never stop the application from starting.
void settle_first_start(const ProgramImage& image, const std::filesystem::path& install_dir) {
  auto kind = updater::begin_start(install_dir);
  if (!kind.ok()) {
    std::fprintf(stderr, "ruvo: %s\n", kind.error().c_str());
    return;
  }
  if (kind.value() == updater::StartKind::RolledBack) {
    std::fprintf(stderr, "ruvo: the updated version did not start; returning to the previous one\n");
    if (auto restarted = exec_program_image(image); !restarted.ok())
      std::fprintf(stderr, "ruvo: %s\n", restarted.error().c_str());
    return;
  }
  if (kind.value() != updater::StartKind::Trial) return;
  auto* dir = new std::filesystem::path(install_dir);
  // Sources added during start-up run only after it has finished and the window exists.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) {
        if (auto confirmed = updater::confirm_started(*static_cast<std::filesystem::path*>(data)); !confirmed.ok())
          std::fprintf(stderr, "ruvo: %s\n", confirmed.error().c_str());
        return G_SOURCE_REMOVE;
      },
      dir, [](gpointer data) { delete static_cast<std::filesystem::path*>(data); });
}

}  // namespace

Result<void> register_updater_services(Registry& registry) {
  const auto fail = [](const std::string& why) { return make_error("failed to initialise the updater: " + why); };
  auto config = parse_app_config(embedded_app_config());
  if (!config.ok()) return fail(config.error());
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
      updater::TransportPolicy{},
  };
  // Only a tree the updater installed has a first start to settle.
  if (updater::check_self_managed(settings.layout, nullptr).ok()) settle_first_start(image.value(), install_dir);

  if (auto rows = updater::register_updater_commands(
          registry, std::make_shared<updater::Updater>(std::move(settings)), run_beside_main_loop);
      !rows.ok())
    return fail(rows.error());
  return {};
}

}  // namespace ruvo::platform
