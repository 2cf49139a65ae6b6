#pragma once
// The Content Security Policy of the UI: every answer of the `ruvo` scheme carries it, and the
// page carries the same text as a meta tag (ui/index.html), which is what holds in browser mode
// and under the development server. It allows only what the UI uses, so an injected script has
// nothing to run with: scripts and workers from the UI itself (no inline script, no eval);
// styles from the UI plus inline ones (Angular and Monaco insert style elements); images from
// the UI, data: (tree glyphs) and blob: (documents' images); fonts from the UI and data:; the
// PDF viewer's blob: document; requests to the UI itself and the command bridge.

#include <string_view>

namespace ruvo::platform {

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; worker-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' ruvo://localhost; "
    "object-src blob:; frame-src blob:; base-uri 'self'; form-action 'none'";

}  // namespace ruvo::platform
