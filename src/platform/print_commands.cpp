#include "platform/print_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gobject_ptr.h"
#include "text/ascii.h"

namespace ruvo::platform {
namespace {

struct MainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
using MainLoopPtr = std::unique_ptr<GMainLoop, MainLoopUnref>;

// What one session remembers between prints.
struct PrintMemory {
  GObjectPtr<GtkPrintSettings> settings;  // the last dialog's choices
  GObjectPtr<GtkPageSetup> page_setup;
  std::optional<std::string> next_file;   // automation only: the next print goes here
};

// One print job until WebKit reports it finished. The operation keeps pointers to this through
// its signal handlers, which are disconnected before it goes.
struct Job {
  // The null context is the default one, so running this loop also dispatches whatever else is
  // attached there.
  MainLoopPtr loop{g_main_loop_new(nullptr, FALSE)};
  std::optional<std::string> error;
  bool finished = false;

  // Only records the message and leaves the loop running: WebKit emits "finished" after "failed",
  // and that signal ends the wait. The text is copied because the GError belongs to the emitter.
  static void on_failed(WebKitPrintOperation*, GError* error, gpointer self) {
    static_cast<Job*>(self)->error = error ? error->message : "unknown error";
  }
  static void on_finished(WebKitPrintOperation*, gpointer self) {
    auto* job = static_cast<Job*>(self);
    job->finished = true;
    g_main_loop_quit(job->loop.get());
  }
};

class ConnectedJob {
 public:
  ConnectedJob(WebKitPrintOperation* operation, Job& job) : operation_(operation), job_(job) {
    g_signal_connect(operation_, "failed", G_CALLBACK(&Job::on_failed), &job_);
    g_signal_connect(operation_, "finished", G_CALLBACK(&Job::on_finished), &job_);
  }
  ~ConnectedJob() { g_signal_handlers_disconnect_by_data(operation_, &job_); }
  ConnectedJob(const ConnectedJob&) = delete;
  ConnectedJob& operator=(const ConnectedJob&) = delete;

  // Turns the main loop (the page keeps answering WebKit meanwhile) until the job has been
  // handed to the printer, or to the file.
  Answer wait() {
    // The check matters when "finished" has already fired: quitting a loop that is not yet running
    // has no effect, so running it afterwards would wait forever.
    if (!job_.finished) g_main_loop_run(job_.loop.get());
    if (job_.error) return Answer::error("print failed: " + *job_.error);
    return Answer::value(true);
  }

 private:
  WebKitPrintOperation* operation_;
  Job& job_;
};

// The file printer of GTK's print backends goes by a translated name.
const char* file_printer_name() { return g_dgettext("gtk30", "Print to File"); }

Answer print_to_file(WebKitWebView* view, const std::string& path) {
  GError* raw_error = nullptr;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!uri) return Answer::error("print failed: " + std::string(error ? error->message : path));
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), file_printer_name());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());

  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  webkit_print_operation_set_print_settings(operation.get(), settings.get());
  Job job;
  // Declared after the operation and the job, so it is destroyed first and disconnects the
  // handlers while both still exist.
  ConnectedJob connected(operation.get(), job);
  webkit_print_operation_print(operation.get());
  return connected.wait();
}

// The dialog proposes the document's own name for "Print to File" ("notes.pdf", not
// "output.pdf"), in the folder the last print to a file went to.
void propose_file_name(GtkPrintSettings* settings, const std::string& name) {
  if (name.empty()) return;
  if (const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
    GObjectPtr<GFile> last(g_file_new_for_uri(uri));
    GObjectPtr<GFile> folder(g_file_get_parent(last.get()));
    if (folder) {
      GObjectPtr<GFile> next(g_file_get_child(folder.get(), (name + ".pdf").c_str()));
      GCharPtr next_uri(g_file_get_uri(next.get()));
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, next_uri.get());
      return;
    }
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
}

Answer print_with_dialog(ShellContext& shell, PrintMemory& memory, const std::string& file_name) {
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(shell.view));
  GObjectPtr<GtkPrintSettings> settings(memory.settings ? gtk_print_settings_copy(memory.settings.get())
                                                        : gtk_print_settings_new());
  propose_file_name(settings.get(), file_name);
  webkit_print_operation_set_print_settings(operation.get(), settings.get());
  if (memory.page_setup) webkit_print_operation_set_page_setup(operation.get(), memory.page_setup.get());
  Job job;
  ConnectedJob connected(operation.get(), job);
  if (webkit_print_operation_run_dialog(operation.get(), shell.window) != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
    return Answer::value(false);
  memory.settings = ref_object(webkit_print_operation_get_print_settings(operation.get()));
  memory.page_setup = ref_object(webkit_print_operation_get_page_setup(operation.get()));
  return connected.wait();
}

bool is_pdf_path(const std::string& path) {
  // The length test keeps size() - 4 from wrapping around on a short path such as "/a". For
  // "/tmp/A.PDF" the last four characters are lowered to ".pdf" and match.
  return g_path_is_absolute(path.c_str()) && path.size() > 4 && text::ascii_lower(path.substr(path.size() - 4)) == ".pdf";
}

}  // namespace

Result<void> register_print_commands(Registry& registry, ShellContext& shell, bool automation) {
  auto memory = std::make_shared<PrintMemory>();
  // "fileName": the name "Print to File" proposes, without its extension (optional).
  RUVO_TRY(registry.add(Command{"print:print", {{"fileName", ArgType::String, true}}, [&shell, memory](const Args& args, Host&) {
    if (!shell.view) return Answer::error("window not found: main");
    if (memory->next_file) {
      const std::string path = *std::exchange(memory->next_file, std::nullopt);
      return print_to_file(shell.view, path);
    }
    return print_with_dialog(shell, *memory, args.opt_str("fileName").value_or(""));
  }}));
  if (!automation) return {};
  return registry.add(Command{"print:next_to_file", {{"path", ArgType::String}}, [memory](const Args& args, Host&) {
    std::string path = args.str("path");
    if (!is_pdf_path(path)) return Answer::error("print:next_to_file needs an absolute path ending in .pdf: " + path);
    memory->next_file = std::move(path);
    return Answer::null();
  }});
}

}  // namespace ruvo::platform
