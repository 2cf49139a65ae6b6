#pragma once
// For the start-up benchmarks (bench/desktop): with RUVO_REPORT_FIRST_PAINT set, the shell prints
// "first-paint <ms since the epoch>" to stderr once the page has painted its first content, and
// "document-shown <ms>" once the text of the first document it opens is on screen, and
// "editor-ready <ms>" once the code editor holds that text.
// The times are the page's own timestamps, so the reports' delivery does not count.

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

// Waits for a mark the page sets (its name is the `name` argument): "ruvo-document-shown" when the
// first document's text is on screen, "ruvo-editor-ready" when the code editor holds it.
inline constexpr const char* kMarkScript =
    "return await new Promise((resolve) => {"
    "  const seen = performance.getEntriesByName(name)[0];"
    "  if (seen) return resolve(performance.timeOrigin + seen.startTime);"
    "  new PerformanceObserver((list, observer) => {"
    "    const e = list.getEntries().find((x) => x.name === name);"
    "    if (e) { observer.disconnect(); resolve(performance.timeOrigin + e.startTime); }"
    "  }).observe({ type: 'mark', buffered: true });"
    "});";

void report_first_paint(WebKitWebView* view);

}  // namespace ruvo::platform
