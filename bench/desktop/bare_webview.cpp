// The floor of the desktop benchmarks: the least a WebKitGTK 4.1 program does to show one static
// page from a custom scheme in a 1100 x 760 window. It reports its first paint exactly as `ruvo`
// does with RUVO_REPORT_FIRST_PAINT, so the two are timed the same way.

#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/first_paint.h"

namespace {

// Roughly what the UI's splash page holds: a styled heading and a paragraph.
constexpr const char* kPage =
    "<!doctype html><html><head><meta charset='utf-8'><title>floor</title>"
    "<style>body{font:15px system-ui,sans-serif;margin:48px;background:#f7f7f5;color:#222}</style></head>"
    "<body><h1>Floor</h1><p>One static page from a custom scheme.</p></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

void on_reported(GObject* source, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value && jsc_value_is_number(value)) std::fprintf(stderr, "first-paint %.1f\n", jsc_value_to_double(value));
  if (value) g_object_unref(value);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  webkit_web_view_call_async_javascript_function(view, ruvo::platform::kFirstPaintScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, &on_reported, nullptr);
}

}  // namespace

// Knobs for choosing the shell's WebKit settings by measurement (bench/desktop/README.md):
//   --never-composite   hardware acceleration policy NEVER (no accelerated compositing)
//   --document-viewer   cache model DOCUMENT_VIEWER
int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool never_composite = false;
  bool document_viewer = false;
  for (int i = 1; i < argc; ++i) {
    never_composite |= std::strcmp(argv[i], "--never-composite") == 0;
    document_viewer |= std::strcmp(argv[i], "--document-viewer") == 0;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", &serve, nullptr, nullptr);
  if (document_viewer) webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
  GtkWidget* view = webkit_web_view_new();
  if (never_composite)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
