// clipboard:write_text, clipboard:paste_into_page. Reading the clipboard and writing images are not
// offered to the page: a paste reaches it only as the paste event of the focused field, as from
// Edit > Paste.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/services/service_rows.h"

namespace ruvo::platform {

Result<void> register_clipboard_service(Registry& registry, ShellContext& shell) {
  return add_rows(registry, {{"clipboard:paste_into_page", {}, [&shell](const Args&, Host&) {
    // The terminal's Ctrl+Shift+V: the same paste as the Edit menu's, into whatever has the focus.
    if (shell.view != nullptr) webkit_web_view_execute_editing_command(shell.view, WEBKIT_EDITING_COMMAND_PASTE);
    return Answer::null();
  }}, {"clipboard:write_text", {{"text", ArgType::String}}, [](const Args& args, Host&) {
    const std::string& text = args.str("text");
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Hands the text to a clipboard manager, where there is one, so it outlives the process.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return Answer::null();
  }}});
}

}  // namespace ruvo::platform
