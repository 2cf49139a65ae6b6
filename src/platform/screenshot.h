#pragma once
// `ruvo --screenshot FILE`: once the page has loaded and settled (no command in flight, no change
// to the document for a moment, then two drawn frames), the web view's visible area is written to
// FILE as PNG.

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "lib/result.h"

namespace ruvo::platform {

// Calls `done` once, on the main loop, with the outcome. `view` must outlive the capture.
void capture_when_drawn(WebKitWebView* view, std::string png_path, std::function<void(Result<void>)> done);

}  // namespace ruvo::platform
