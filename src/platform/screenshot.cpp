/*
 * Takes one PNG of the web view through a chain of asynchronous callbacks. capture_when_drawn
 * waits for a load to finish, on_load_changed asks the page to settle, on_settled requests the
 * snapshot, and on_snapshot writes the file and reports the outcome. One heap-allocated Capture
 * travels along as the callback data, and the last step takes ownership of it.
 */
#include "platform/screenshot.h"

#include <memory>

#include "platform/gobject_ptr.h"

namespace ruvo::platform {

namespace {

// Longer than any honest start-up: a page that never settles still gets its picture.
constexpr guint kSettleTimeoutMs = 20000;

struct Capture {
  WebKitWebView* view;
  std::string png_path;
  std::function<void(Result<void>)> done;
  gulong load_handler = 0;
  bool finished = false;

  void finish(Result<void> outcome) {
    if (finished) return;
    finished = true;
    done(std::move(outcome));
  }
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  // Owning the Capture from the first line on frees it on each return below, after done has run.
  std::unique_ptr<Capture> capture(static_cast<Capture*>(data));
  GErrorSlot error;
  CairoSurfacePtr surface(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (!surface) {
    capture->finish(make_error(std::string("could not take a snapshot of the window: ") + error.message()));
    return;
  }
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), capture->png_path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    capture->finish(make_error("could not write " + capture->png_path + ": " + cairo_status_to_string(status)));
    return;
  }
  capture->finish({});
}

void on_settled(GObject* source, GAsyncResult* result, gpointer data) {
  // Whether the page settled or the wait timed out, the picture is taken now.
  GErrorSlot ignored;
  // A script that threw also ends up here: its error is dropped and the snapshot still goes ahead.
  GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, ignored.out()));
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(source), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, &on_snapshot, data);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* capture = static_cast<Capture*>(data);
  // Disconnecting at the first finished load keeps a later navigation from starting a second chain
  // on a Capture that on_snapshot deletes.
  g_signal_handler_disconnect(view, capture->load_handler);
  // A page without window.__RUVO__ skips the wait and returns at once.
  const std::string body = "if (window.__RUVO__) await window.__RUVO__.__settled(300, " +
                           std::to_string(kSettleTimeoutMs) + "); return true;";
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, &on_settled, capture);
}

}  // namespace

// Only a load that finishes after this call is noticed, so call it before the page is done
// loading.
void capture_when_drawn(WebKitWebView* view, std::string png_path, std::function<void(Result<void>)> done) {
  auto* capture = new Capture{view, std::move(png_path), std::move(done)};
  capture->load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), capture);
}

}  // namespace ruvo::platform
