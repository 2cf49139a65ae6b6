#pragma once
// The first screen of a document opened at launch, served inside the first page the window loads:
// the top of its text laid out as the code editor lays it out, and its first blocks as the
// preview shows them, in the window's stored theme and view. The page draws it in its very first
// frame, while the UI starts underneath; the UI removes it once its own editor page has drawn the
// same screen (ui/editor/first-screen.ts). Everything taken from the document is escaped: the
// markup holds no attribute values, no links and no pictures of the document's, and the page's
// content security policy runs no script from it either way.

#include <optional>
#include <string>
#include <string_view>

namespace ruvo::platform {

// Where the page takes the markup: a comment after its root element (ui/index.html).
inline constexpr std::string_view kFirstScreenMarker = "<!--ruvo-first-screen-->";

// The most of a document's head the first screen reads; a window shows far less.
inline constexpr std::size_t kFirstScreenBytes = 64 * 1024;

enum class FirstScreenTheme { light, dark };
enum class FirstScreenView { editor, split, preview };

struct FirstScreenLook {
  FirstScreenTheme theme = FirstScreenTheme::light;
  FirstScreenView view = FirstScreenView::split;
  // The tallest screen's height in pixels (0: not known): the first screen lays out only what a
  // window on it can show.
  int screen_height = 0;
};

// The look the stored settings give (the text of the settings file, empty when there is none),
// or nothing when the first screen could not show it faithfully: the system's theme (known to
// the page only), a zoom other than 1, or a settings file that is not a JSON object.
std::optional<FirstScreenLook> first_screen_look(std::string_view settings_file);

// The documents that get a first screen: Markdown, by extension.
bool has_first_screen(std::string_view path);

// The markup for a document named `name` whose text begins with `head` (any bytes: invalid UTF-8
// shows as U+FFFD).
std::string first_screen_markup(std::string_view name, std::string_view head, const FirstScreenLook& look);

// `page` with `markup` in place of the marker; `page` as it is when it has no marker.
std::string with_first_screen(std::string_view page, std::string_view markup);

}  // namespace ruvo::platform
