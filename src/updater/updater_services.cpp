// The updater's rows in the desktop shell: the feed and key come from the embedded configuration,
// the installed tree is the folder of the running executable, and long requests run on a worker
// thread while the main loop keeps turning, so download progress reaches the page as it happens.

#include <glib.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/updater_hook.h"
#include "updater/updater_commands.h"

namespace ruvo::platform {
namespace {

Result<std::filesystem::path> running_executable() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) return make_error(std::string("cannot read /proc/self/exe: ") + std::strerror(errno));
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(n)));
}

// Commands wait for this one meanwhile (the bridge queues them), but the page keeps drawing and
// receives its channel messages, which the main loop delivers.
Result<Json> run_beside_main_loop(const updater::Work& work) {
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

}  // namespace

Result<void> register_updater_services(Registry& registry, const AppConfig& config) {
  auto executable = running_executable();
  if (!executable.ok()) return std::move(executable).take_error();
  updater::UpdaterConfig settings{
      config.updater.endpoints,
      config.updater.pubkey,
      config.version,
      // The package kind is not known for this build: only "linux-<arch>" feed entries apply.
      updater::Target{RUVO_TARGET_OS, RUVO_TARGET_ARCH, std::nullopt},
      updater::InstallLayout{executable->parent_path(), executable->filename().string()},
      updater::TransportPolicy{},
  };
  return updater::register_updater_commands(
      registry, std::make_shared<updater::Updater>(std::move(settings)), run_beside_main_loop);
}

}  // namespace ruvo::platform
