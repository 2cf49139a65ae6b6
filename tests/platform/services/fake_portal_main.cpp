// ruvo-fake-portal: the desktop's settings portal for the end-to-end tests, on the session bus that
// DBUS_SESSION_BUS_ADDRESS names. It starts with the color-scheme given as its argument (0, 1 or
// 2), prints "ready" once it owns the portal's name, and then takes one number per line on stdin,
// each a new color-scheme it announces, answered by "set <n>". It ends at the end of its input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_portal.h"
#include "platform/services/color_scheme.h"

using ruvo::platform::PortalColorScheme;
using ruvo::platform::testing::FakePortal;

namespace {

struct Run {
  FakePortal* portal;
  GMainLoop* loop;
};

gboolean on_line(GIOChannel* input, GIOCondition, gpointer data) {
  auto* run = static_cast<Run*>(data);
  char* line = nullptr;
  if (g_io_channel_read_line(input, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(run->loop);
    return G_SOURCE_REMOVE;
  }
  const unsigned value = static_cast<unsigned>(std::strtoul(line, nullptr, 10));
  g_free(line);
  run->portal->set(PortalColorScheme::kNamespace, PortalColorScheme::kKey, g_variant_new_uint32(value));
  std::printf("set %u\n", value);
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "ruvo-fake-portal: %s\n", error->message);
    return 1;
  }
  FakePortal portal(bus);
  const unsigned initial = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 0;
  portal.store(PortalColorScheme::kNamespace, PortalColorScheme::kKey, g_variant_new_uint32(initial));
  if (auto owned = portal.own_name(); !owned.ok()) {
    std::fprintf(stderr, "ruvo-fake-portal: %s\n", owned.error().c_str());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Run run{&portal, loop};
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), &on_line, &run);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  g_object_unref(bus);
  return 0;
}
