// Loaded by WebKit into the web process of the application's own web context. It gives the page
// one function, window.__ruvoTakeBytes(token, resolve, reject), that fetches a big byte answer
// the bridge holds under `token` in one piece: the main process writes the bytes into a sealed
// memory file and passes its descriptor with the reply, and the page gets an ArrayBuffer read
// from it in one go, on a worker thread. The scheme answer it replaces is read in 8 KiB pieces, one main-loop turn
// and one shared-memory message each (bridge.h).
//
// The function is offered only to documents of the ruvo scheme; the main process checks the token
// against the page load it was made for, whatever asks.

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <unistd.h>

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

namespace {

constexpr const char* kMessage = "ruvo.bytes";  // the bridge's name for it too (bridge.cpp)
constexpr const char* kFunction = "__ruvoTakeBytes";
constexpr const char* kOwnPages = "ruvo://localhost/";

// One request from the page, until its reply comes.
struct Take {
  JSCValue* resolve;
  JSCValue* reject;
  ~Take() {
    g_object_unref(resolve);
    g_object_unref(reject);
  }
};

void call(JSCValue* function, JSCValue* argument) {
  JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

void fail(Take* take, const char* text) {
  JSCContext* context = jsc_value_get_context(take->reject);
  JSCValue* message = jsc_value_new_string(context, text);
  call(take->reject, message);
  g_object_unref(message);
}

// Reading a memory file into an array of the page. JavaScriptCore keeps array buffers inside its
// own guarded region and refuses memory from outside it, so the bytes are read into one of its
// arrays: one copy, in the kernel. The array's memory is untouched until then, so the read also
// pays for every page of it; it runs on a worker thread while the page goes on, and only the
// array's raw memory, which nothing else can reach yet, is touched there.
struct Read {
  std::unique_ptr<Take> take;
  JSCValue* array;  // main thread only
  int fd;
  char* data;
  std::size_t size;
  bool complete = false;
  ~Read() {
    if (fd >= 0) close(fd);
  }
};

void finish_read(GObject*, GAsyncResult* result, gpointer) {
  auto* read = static_cast<Read*>(g_task_get_task_data(G_TASK(result)));
  // Everything of JavaScriptCore is let go here, on the main thread; the task may end on the
  // worker.
  std::unique_ptr<Take> take = std::move(read->take);
  JSCValue* array = std::exchange(read->array, nullptr);
  JSCValue* buffer = read->complete ? jsc_value_typed_array_get_buffer(array) : nullptr;
  g_object_unref(array);
  if (buffer) {
    call(take->resolve, buffer);
    g_object_unref(buffer);
  } else {
    fail(take.get(), "the bytes could not be read");
  }
}

void start_read(std::unique_ptr<Take> take, int fd, std::size_t size) {
  JSCContext* context = jsc_value_get_context(take->resolve);
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  gsize length = 0;
  char* data = array ? static_cast<char*>(jsc_value_typed_array_get_data(array, &length)) : nullptr;
  if (!array || length != size || (size > 0 && !data)) {
    if (array) g_object_unref(array);
    close(fd);
    fail(take.get(), "no memory for the bytes");
    return;
  }
  auto* read = new Read{std::move(take), array, fd, data, size};
  GTask* task = g_task_new(nullptr, nullptr, finish_read, nullptr);
  g_task_set_task_data(task, read, [](gpointer p) { delete static_cast<Read*>(p); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer task_data, GCancellable*) {
    auto* r = static_cast<Read*>(task_data);
    std::size_t done = 0;
    while (done < r->size) {
      const ssize_t n = pread(r->fd, r->data + done, r->size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    r->complete = done == r->size;
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Take> take(static_cast<Take*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    fail(take.get(), error ? error->message : "no reply");
    g_clear_error(&error);
    return;
  }
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    // The bridge's refusal, in words.
    fail(take.get(), g_variant_get_string(parameters, nullptr));
  } else if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64) || !fds ||
             g_unix_fd_list_get_length(fds) != 1) {
    fail(take.get(), "malformed byte reply");
  } else if (const int fd = g_unix_fd_list_get(fds, 0, nullptr); fd < 0) {  // a duplicate of our own
    fail(take.get(), "no memory file came with the bytes");
  } else {
    start_read(std::move(take), fd, static_cast<std::size_t>(g_variant_get_uint64(parameters)));
  }
  g_object_unref(reply);
}

struct PageRef {
  WebKitWebExtension* extension;
  guint64 page;
};

void take_bytes(const char* token, JSCValue* resolve, JSCValue* reject, gpointer data) {
  auto* ref = static_cast<PageRef*>(data);
  if (!token || !jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(ref->extension, ref->page);
  auto* take = new Take{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  if (!page) {
    fail(take, "the page is gone");
    delete take;
    return;
  }
  WebKitUserMessage* message = webkit_user_message_new(kMessage, g_variant_new_string(token));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, take);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer extension) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || std::strncmp(uri, kOwnPages, std::strlen(kOwnPages)) != 0) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* ref = new PageRef{static_cast<WebKitWebExtension*>(extension), webkit_web_page_get_id(page)};
  JSCValue* function = jsc_value_new_function(
      context, kFunction, G_CALLBACK(take_bytes), ref, [](gpointer p) { delete static_cast<PageRef*>(p); },
      G_TYPE_NONE, 3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  // Not enumerable and not replaceable by the page's own scripts.
  jsc_value_object_define_property_data(global, kFunction, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   extension);
}
