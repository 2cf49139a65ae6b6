#include "platform/first_paint.h"

#include <cstdio>

#include "platform/gobject_ptr.h"

namespace ruvo::platform {

namespace {

void on_reported(GObject* source, GAsyncResult* result, gpointer) {
  GErrorSlot error;
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (value && jsc_value_is_number(value.get()))
    std::fprintf(stderr, "first-paint %.1f\n", jsc_value_to_double(value.get()));
  else
    std::fprintf(stderr, "first-paint unknown: %s\n", error.message());
}

void on_committed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_committed), nullptr);
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 &on_reported, nullptr);
}

}  // namespace

void report_first_paint(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_committed), nullptr);
}

}  // namespace ruvo::platform
