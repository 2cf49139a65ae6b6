#pragma once
// Which addresses the page may hand to the desktop to open: web pages and mail, nothing else.
// `file:`, `javascript:`, `data:` and every other scheme would let a document run or reveal things
// on the user's machine through whatever program claims the scheme, so they are never opened.

#include <string_view>

namespace ruvo::platform {

// True for an absolute "http://host...", "https://host..." or "mailto:..." address (scheme letters
// in any case) with no space or control character anywhere in it.
bool is_web_link(std::string_view url);

}  // namespace ruvo::platform
