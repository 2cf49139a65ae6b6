#pragma once
// The updater's command rows: "updater:check", "updater:download", "updater:install",
// "updater:download_and_install" and "resources:close" (releasing a handle that a check returned).
// No window toolkit here; the host decides how long requests run off its thread.

#include <functional>
#include <memory>

#include "lib/registry.h"
#include "updater/updater.h"

namespace ruvo::updater {

// Runs `work` away from the calling thread and returns its outcome, keeping the host responsive
// meanwhile (the desktop shell keeps its main loop turning so progress messages reach the page).
using Work = std::function<Result<Json>()>;
using RunOffThread = std::function<Result<Json>(Work work)>;

Result<void> register_updater_commands(Registry& registry, std::shared_ptr<Updater> updater,
                                       RunOffThread run);

}  // namespace ruvo::updater
