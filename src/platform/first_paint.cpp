/*
 * Hooks the view's load signal, and at the first committed load starts three scripts in the page.
 * Each script resolves with a timestamp once its moment has come, and a shared callback prints it
 * to stderr under its own label. The scripts wait independently, so the lines may come out in
 * another order than they were started.
 */
#include "platform/first_paint.h"

#include <cstdio>

#include "platform/gobject_ptr.h"

namespace ruvo::platform {

namespace {

// The report's name travels as the callback's data: a static string.
void on_reported(GObject* source, GAsyncResult* result, gpointer name) {
  GErrorSlot error;
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  const char* what = static_cast<const char*>(name);
  // A failed script leaves no value, and one that returns something other than a number is not a
  // time; both print "unknown", the second with empty error text.
  if (value && jsc_value_is_number(value.get()))
    std::fprintf(stderr, "%s %.1f\n", what, jsc_value_to_double(value.get()));
  else
    std::fprintf(stderr, "%s unknown: %s\n", what, error.message());
}

void on_committed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Reports once per process start: without this, a reload would start the scripts again. The
  // function and the null data must match those used to connect.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_committed), nullptr);
  // Static, because the callback reads the name long after this function has returned.
  static constexpr char kFirstPaint[] = "first-paint";
  webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                 &on_reported, const_cast<char*>(kFirstPaint));
  // Each mark: the page's name for it, and the report's.
  static constexpr const char* kMarks[][2] = {{"ruvo-document-shown", "document-shown"},
                                              {"ruvo-editor-ready", "editor-ready"}};
  for (const auto& [mark, report] : kMarks) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "name", "s", mark);
    webkit_web_view_call_async_javascript_function(view, kMarkScript, -1, g_variant_dict_end(&arguments), nullptr,
                                                   nullptr, nullptr, &on_reported, const_cast<char*>(report));
  }
}

}  // namespace

void report_first_paint(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_committed), nullptr);
}

}  // namespace ruvo::platform
