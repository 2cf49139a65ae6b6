// dialog:open, dialog:save, dialog:message. The pickers are GtkFileChooserNative, so a desktop
// portal shows its own picker where there is one. Each runs modally: the command answers when the
// user has chosen, and the page's other calls wait meanwhile.
#include <gtk/gtk.h>

#include <filesystem>

#include "platform/gobject_ptr.h"
#include "platform/services/file_filters.h"
#include "platform/services/service_rows.h"
#include "text/utf8.h"

namespace ruvo::platform {
namespace {

struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using OwnedWidget = std::unique_ptr<GtkWidget, WidgetDestroy>;

Json path_text(const char* filename) { return text::decode_lossy(std::string_view(filename)); }

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& pattern : filter.patterns) gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// Where the picker starts: a folder opens there; a file is preselected (open) or proposed by name
// in its folder (save); a bare name is proposed in the picker's default folder (save).
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  std::error_code ec;
  const std::filesystem::path fs_path(path);
  if (std::filesystem::is_directory(fs_path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (fs_path.is_absolute()) {
    if (!saving && std::filesystem::exists(fs_path, ec)) {
      gtk_file_chooser_select_filename(chooser, path.c_str());
      return;
    }
    gtk_file_chooser_set_current_folder(chooser, fs_path.parent_path().c_str());
  }
  if (saving) gtk_file_chooser_set_current_name(chooser, fs_path.filename().c_str());
}

// The page passes the title and buttons in its own language; English stands in for any it leaves out.
struct PickerLabels {
  std::string title;
  std::string accept;
  std::string cancel;
};

PickerLabels picker_labels(const Args& args, const char* title, const char* accept) {
  return {args.opt_str("title").value_or(title), args.opt_str("acceptLabel").value_or(accept),
          args.opt_str("cancelLabel").value_or("_Cancel")};
}

// Runs the picker; null when cancelled, else one path (or an array of them for `multiple`).
Answer run_picker(GtkFileChooserNative* native, bool multiple) {
  auto* chooser = GTK_FILE_CHOOSER(native);
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) != GTK_RESPONSE_ACCEPT) return Answer::null();
  if (multiple) {
    Json paths = Json::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = names; it != nullptr; it = it->next) paths.push_back(path_text(static_cast<char*>(it->data)));
    g_slist_free_full(names, g_free);
    return Answer::value(std::move(paths));
  }
  GCharPtr name(gtk_file_chooser_get_filename(chooser));
  // A location outside the local file system (a network place the picker offers) has no path.
  if (!name) return Answer::error("the chosen location is not a local file");
  return Answer::value(path_text(name.get()));
}

Answer open_picker(ShellContext& shell, const Args& args) {
  auto filters = parse_file_filters(args.opt_json("filters"));
  if (!filters.ok()) return Answer::error(filters.error());
  const bool directory = args.opt_bool("directory").value_or(false);
  const bool multiple = args.opt_bool("multiple").value_or(false);
  const PickerLabels labels = picker_labels(args, directory ? "Open Folder" : "Open File", "_Open");
  GObjectPtr<GtkFileChooserNative> native(gtk_file_chooser_native_new(
      labels.title.c_str(), shell.window,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, labels.accept.c_str(),
      labels.cancel.c_str()));
  auto* chooser = GTK_FILE_CHOOSER(native.get());
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, *filters);
  if (auto path = args.opt_str("defaultPath")) apply_default_path(chooser, *path, false);
  return run_picker(native.get(), multiple);
}

Answer save_picker(ShellContext& shell, const Args& args) {
  auto filters = parse_file_filters(args.opt_json("filters"));
  if (!filters.ok()) return Answer::error(filters.error());
  const PickerLabels labels = picker_labels(args, "Save File", "_Save");
  GObjectPtr<GtkFileChooserNative> native(gtk_file_chooser_native_new(
      labels.title.c_str(), shell.window, GTK_FILE_CHOOSER_ACTION_SAVE, labels.accept.c_str(), labels.cancel.c_str()));
  auto* chooser = GTK_FILE_CHOOSER(native.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, *filters);
  if (auto path = args.opt_str("defaultPath")) apply_default_path(chooser, *path, true);
  return run_picker(native.get(), false);
}

Answer message_dialog(ShellContext& shell, const Args& args) {
  const std::string kind = args.opt_str("kind").value_or("info");
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (kind == "warning") type = GTK_MESSAGE_WARNING;
  else if (kind == "error") type = GTK_MESSAGE_ERROR;
  else if (kind != "info") return Answer::error("invalid message kind: " + kind);
  OwnedWidget dialog(gtk_message_dialog_new(shell.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                            GTK_BUTTONS_OK, "%s", args.str("message").c_str()));
  if (auto title = args.opt_str("title")) gtk_window_set_title(GTK_WINDOW(dialog.get()), title->c_str());
  gtk_dialog_run(GTK_DIALOG(dialog.get()));
  return Answer::null();
}

}  // namespace

Result<void> register_dialog_service(Registry& registry, ShellContext& shell) {
  ShellContext* ctx = &shell;  // outlives every call
  return add_rows(registry, {
      {"dialog:open",
       {{"directory", ArgType::Bool, true}, {"multiple", ArgType::Bool, true}, {"filters", ArgType::Any, true},
        {"defaultPath", ArgType::String, true}, {"title", ArgType::String, true},
        {"acceptLabel", ArgType::String, true}, {"cancelLabel", ArgType::String, true}},
       [ctx](const Args& args, Host&) { return open_picker(*ctx, args); }},
      {"dialog:save",
       {{"filters", ArgType::Any, true}, {"defaultPath", ArgType::String, true}, {"title", ArgType::String, true},
        {"acceptLabel", ArgType::String, true}, {"cancelLabel", ArgType::String, true}},
       [ctx](const Args& args, Host&) { return save_picker(*ctx, args); }},
      {"dialog:message",
       {{"message", ArgType::String}, {"title", ArgType::String, true}, {"kind", ArgType::String, true}},
       [ctx](const Args& args, Host&) { return message_dialog(*ctx, args); }},
  });
}

}  // namespace ruvo::platform
