/*
 * Debounces by replacing one GLib timeout source; source_ is 0 when none is pending.
 */
#include "platform/services/debounced_timer.h"

namespace ruvo::platform {

void DebouncedTimer::touch() {
  cancel();
  source_ = g_timeout_add(static_cast<guint>(delay_.count()), &DebouncedTimer::fire, this);
}

void DebouncedTimer::cancel() {
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
}

gboolean DebouncedTimer::fire(gpointer self) {
  auto* timer = static_cast<DebouncedTimer*>(self);
  // Cleared before the action, so a touch made inside it starts a new timer without removing this
  // source.
  timer->source_ = 0;
  timer->action_();
  return G_SOURCE_REMOVE;
}

}  // namespace ruvo::platform
