// clipboard:write_text. Reading the clipboard and writing images are not offered to the page.
#include <gtk/gtk.h>

#include "platform/services/service_rows.h"

namespace ruvo::platform {

Result<void> register_clipboard_service(Registry& registry, ShellContext&) {
  return add_rows(registry, {{"clipboard:write_text", {{"text", ArgType::String}}, [](const Args& args, Host&) {
    const std::string& text = args.str("text");
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Hands the text to a clipboard manager, where there is one, so it outlives the process.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return Answer::null();
  }}});
}

}  // namespace ruvo::platform
