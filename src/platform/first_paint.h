#pragma once
// For the start-up benchmark (bench/desktop): with RUVO_REPORT_FIRST_PAINT set, the shell prints
// "first-paint <ms since the epoch>" to stderr once the page has painted its first content. The
// time is the page's own paint timestamp, so the report's delivery does not count.

#include <webkit2/webkit2.h>

namespace ruvo::platform {

// The page-side expression both the shell and the benchmark's bare program evaluate.
inline constexpr const char* kFirstPaintScript =
    "return await new Promise((resolve) => {"
    "  const at = (e) => resolve(performance.timeOrigin + e.startTime);"
    "  const seen = performance.getEntriesByName('first-contentful-paint')[0];"
    "  if (seen) return at(seen);"
    "  new PerformanceObserver((list) => {"
    "    const e = list.getEntries().find((x) => x.name === 'first-contentful-paint');"
    "    if (e) at(e);"
    "  }).observe({ type: 'paint', buffered: true });"
    "});";

void report_first_paint(WebKitWebView* view);

}  // namespace ruvo::platform
