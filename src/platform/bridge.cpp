#include "platform/bridge.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <sys/random.h>
#include <fcntl.h>
#include <unistd.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <libsoup/soup.h>

#include "platform/asset_lookup.h"
#include "platform/first_screen.h"
#include "lib/unique_fd.h"
#include "platform/content_policy.h"
#include "text/json.h"

extern "C" const char ruvo_bridge_script[];

namespace ruvo::platform {

namespace {

constexpr std::string_view kIpcPrefix = "/__ipc/";
constexpr std::string_view kPiecesPrefix = "/__pieces/";
// Raw-byte answers above this size go to the page in pieces of it. WebKit's cost of one scheme
// answer grows faster than its size (it keeps the answer as a list of 8 KiB segments, copied as
// the list grows: 2 MiB take 121 ms, 32 MiB 3.1 s on the development machine), and an answer
// queued behind a big one waits for all of it.
constexpr std::size_t kPieceBytes = 4u << 20;
constexpr guint kPieceExpirySeconds = 30;
// The answer that names the pieces: {"token", "size", "piece"}; the page fetches
// ruvo://localhost/__pieces/<token>/<index> for index 0, 1, ... and joins them.
constexpr const char* kPiecesType = "application/x-ruvo-pieces+json";
// Raw-byte and big JSON answers above this size go whole through the web-process extension when
// the page has it (a command posted with the query "?shared"): the answer names {"token", "size",
// "json"} ("json": the bytes are the answer's JSON text), and the page
// takes the bytes with window.__ruvoTakeBytes, which sends the user message below and gets a sealed
// memory file back. Below the size, one scheme answer costs less than the extra round trip.
constexpr std::size_t kSharedBytes = 256u << 10;
constexpr const char* kSharedType = "application/x-ruvo-shared+json";
constexpr const char* kBytesMessage = "ruvo.bytes";  // the extension's name for it too
// A batch of page calls stays below this much script text; the rest follows in the next batch.
constexpr std::size_t kBatchBytes = 4u << 20;
// How long after the last file the page loaded its bundle's pages go back to the system.
constexpr std::chrono::milliseconds kAssetReleaseDelay{2000};
// A batch after this long without one starts a burst: it stays small (the page runs a whole batch
// before the first call in it), and the batch after it waits a frame and a little more, for the
// page to draw what the first one brought.
constexpr gint64 kQuietMicros = 100'000;
constexpr std::size_t kFirstBatchBytes = 64u << 10;
constexpr gint64 kFirstDrawMicros = 20'000;

struct SoupHeadersUnref {
  void operator()(SoupMessageHeaders* h) const { soup_message_headers_unref(h); }
};

// The Origin of the request when it names one the bridge answers (a development page on
// http://localhost:4200 calls across origins); empty otherwise.
std::string cross_origin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin && std::string_view(origin) != "ruvo://localhost" ? origin : "";
}

void respond(WebKitURISchemeRequest* request, int status, const char* content_type, GBytesPtr body,
             const char* content_policy = nullptr) {
  const auto size = static_cast<gint64>(g_bytes_get_size(body.get()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type);
  std::unique_ptr<SoupMessageHeaders, SoupHeadersUnref> headers(
      soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  // Custom headers replace the response's own, the content type included.
  soup_message_headers_set_content_type(headers.get(), content_type, nullptr);
  // Lets a development page read its answers; any other origin only ever reads a refusal.
  if (const std::string origin = cross_origin(request); !origin.empty())
    soup_message_headers_append(headers.get(), "Access-Control-Allow-Origin", origin.c_str());
  soup_message_headers_append(headers.get(), "Cache-Control", "no-store");
  if (content_policy) soup_message_headers_append(headers.get(), "Content-Security-Policy", content_policy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

GBytesPtr bytes_of(std::string text) {
  auto* owned = new std::string(std::move(text));
  return GBytesPtr(g_bytes_new_with_free_func(owned->data(), owned->size(),
                                              [](gpointer p) { delete static_cast<std::string*>(p); },
                                              owned));
}

// Raw bytes or JSON text handed to WebKit without a copy (a 50 MiB file stays one buffer).
GBytesPtr bytes_held_by(Answer answer) {
  auto* owned = new Answer(std::move(answer));
  const std::string& body = owned->is_bytes() ? owned->bytes_data() : owned->json_text();
  return GBytesPtr(g_bytes_new_with_free_func(body.data(), body.size(),
                                              [](gpointer p) { delete static_cast<Answer*>(p); }, owned));
}

// The UI's files: the same answer, under the UI's Content Security Policy.
void respond_page(WebKitURISchemeRequest* request, const char* content_type, GBytesPtr body) {
  static const std::string policy(kContentSecurityPolicy);
  respond(request, 200, content_type, std::move(body), policy.c_str());
}

void respond_text(WebKitURISchemeRequest* request, int status, std::string text) {
  respond(request, status, "text/plain; charset=utf-8", bytes_of(std::move(text)));
}

// The whole request body; empty when there is none.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  char chunk[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.append(chunk, static_cast<std::size_t>(n));
  }
  return body;
}

}  // namespace

// Big byte answers waiting for the page to fetch them piece by piece, by token. Main thread only;
// shared with worker completions, which may answer after the bridge is gone.
struct Bridge::HeldBytes {
  struct Entry {
    GBytesPtr bytes;   // fetched piece by piece through the scheme, or
    MemoryFile whole;  // taken in one piece through the extension
    std::uint64_t page;
  };
  std::map<std::string, Entry, std::less<>> entries;
  std::uint64_t page = 0;  // the page load now shown; its change lets every entry go

  // Keeps `bytes` under a new unguessable token for a short while; empty when no random bytes
  // could be had.
  static std::string hold(const std::shared_ptr<HeldBytes>& self, GBytesPtr bytes, MemoryFile whole = {}) {
    unsigned char random[16];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    std::string token;
    for (unsigned char byte : random) {
      static constexpr char kHex[] = "0123456789abcdef";
      token += kHex[byte >> 4];
      token += kHex[byte & 15];
    }
    self->entries.insert_or_assign(token, Entry{std::move(bytes), std::move(whole), self->page});
    // A page that never fetches its pieces (it went away, or failed) does not keep them.
    struct Expiry {
      std::weak_ptr<HeldBytes> held;
      std::string token;
    };
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kPieceExpirySeconds,
        [](gpointer data) {
          auto* expiry = static_cast<Expiry*>(data);
          if (auto held = expiry->held.lock()) held->entries.erase(expiry->token);
          return G_SOURCE_REMOVE;
        },
        new Expiry{self, token}, [](gpointer data) { delete static_cast<Expiry*>(data); });
    return token;
  }

  // Piece `index` of the bytes under `token`, or null; the last piece lets the bytes go.
  GBytesPtr piece(std::string_view token, std::size_t index) {
    auto it = entries.find(token);
    if (it == entries.end() || it->second.page != page || !it->second.bytes) return nullptr;
    const std::size_t size = g_bytes_get_size(it->second.bytes.get());
    const std::size_t offset = index * kPieceBytes;
    if (index >= pieces_of(size)) return nullptr;
    GBytesPtr piece(g_bytes_new_from_bytes(it->second.bytes.get(), offset, std::min(kPieceBytes, size - offset)));
    if (index + 1 == pieces_of(size)) entries.erase(it);
    return piece;
  }

  // The memory file under `token`, once; an invalid one when there is none.
  MemoryFile take(std::string_view token) {
    auto it = entries.find(token);
    if (it == entries.end() || it->second.page != page || !it->second.whole.fd) return {};
    MemoryFile whole = std::move(it->second.whole);
    entries.erase(it);
    return whole;
  }

  static std::size_t pieces_of(std::size_t size) { return (size + kPieceBytes - 1) / kPieceBytes; }
};

namespace {

// A sealed memory file holding the answer's bytes when the page takes them whole: the web process
// reads it and can neither grow, shrink nor write it. Invalid for any other answer, and when the
// system gives no memory file (the page then takes pieces).
Bridge::MemoryFile memory_file_for(const Answer& answer, bool shared) {
  if (!shared || !(answer.is_bytes() || answer.is_json_text())) return {};
  const std::string& bytes = answer.is_bytes() ? answer.bytes_data() : answer.json_text();
  if (bytes.size() <= kSharedBytes) return {};
  UniqueFd fd(memfd_create("ruvo-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) return {};
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    done += static_cast<std::size_t>(n);
  }
  if (fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return {};
  return {std::move(fd), bytes.size(), answer.is_json_text()};
}

// The page can take big byte answers whole through the web-process extension.
bool takes_shared(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* query = uri ? std::strchr(uri, '?') : nullptr;
  return query && std::string_view(query + 1) == "shared";
}

// `whole`: the answer's bytes in a memory file already, made on the worker that ran the command.
void respond_answer(WebKitURISchemeRequest* request, Answer answer, const std::shared_ptr<Bridge::HeldBytes>& held,
                    Bridge::MemoryFile whole = {}) {
  if (!whole.fd) whole = memory_file_for(answer, takes_shared(request));
  if (whole.fd) {
    const std::size_t size = whole.size;
    const bool json = whole.json;
    const std::string token = Bridge::HeldBytes::hold(held, nullptr, std::move(whole));
    if (token.empty()) return respond_text(request, 500, "no random bytes for a token");
    respond(request, 200, kSharedType, bytes_of(Json{{"token", token}, {"size", size}, {"json", json}}.dump()));
  } else if (answer.is_error()) {
    respond_text(request, 400, answer.error_text());
  } else if (answer.is_bytes() && answer.bytes_data().size() > kPieceBytes) {
    const std::size_t size = answer.bytes_data().size();
    const std::string token = Bridge::HeldBytes::hold(held, bytes_held_by(std::move(answer)));
    if (token.empty()) return respond_text(request, 500, "no random bytes for a token");
    const Json pieces{{"token", token}, {"size", size}, {"piece", kPieceBytes}};
    respond(request, 200, kPiecesType, bytes_of(pieces.dump()));
  } else if (answer.is_bytes()) {
    respond(request, 200, "application/octet-stream", bytes_held_by(std::move(answer)));
  } else if (answer.is_json_text()) {
    respond(request, 200, "application/json", bytes_held_by(std::move(answer)));
  } else {
    respond(request, 200, "application/json",
            bytes_of(answer.json().dump(-1, ' ', false, Json::error_handler_t::replace)));
  }
}

// Percent-decoded; nothing for a malformed escape or an embedded NUL.
std::optional<std::string> unescape(std::string_view text) {
  GCharPtr decoded(g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr));
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

}  // namespace

// Delivers queued page calls to the current view on the main loop. Shared with the idle callbacks
// so that a callback firing after the bridge is gone finds no view instead of freed memory.
struct Bridge::Delivery {
  std::shared_ptr<PageQueue> queue;
  WebKitWebView* view = nullptr;
  // After a quiet spell the first batch is small and goes alone, and the next one waits until
  // `hold_until` (monotonic microseconds): the web process runs a batch before it draws, so a
  // burst right behind the first messages (a search's first file, then thousands of matches)
  // would keep what the first ones brought off the screen until the whole burst is through.
  std::atomic<gint64> hold_until{0};
  gint64 last_batch = 0;  // main loop only

  // A few calls pass during the hold (a terminal's echo, an event); a burst waits for its end.
  static gint64 held_for(const Delivery& self) {
    const gint64 wait = self.hold_until.load() - g_get_monotonic_time();
    return wait > 0 && self.queue->queued_bytes() > kFirstBatchBytes ? wait : 0;
  }

  static void wake(const std::shared_ptr<Delivery>& self) {
    const gint64 wait = held_for(*self);
    if (wait > 0) {
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>((wait + 999) / 1000), &Delivery::drain,
                         new std::shared_ptr<Delivery>(self), &Delivery::release);
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, &Delivery::drain, new std::shared_ptr<Delivery>(self), &Delivery::release);
    }
  }

  static void release(gpointer p) { delete static_cast<std::shared_ptr<Delivery>*>(p); }

  static gboolean drain(gpointer data) {
    auto& self = *static_cast<std::shared_ptr<Delivery>*>(data);
    if (held_for(*self) > 0) {
      wake(self);
      return G_SOURCE_REMOVE;
    }
    const gint64 now = g_get_monotonic_time();
    const bool first = now - self->last_batch > kQuietMicros;
    const bool holding = self->hold_until.load() > now;
    PageQueue::Batch batch = self->queue->drain(first || holding ? kFirstBatchBytes : kBatchBytes);
    if (self->view && !batch.calls.empty()) {
      std::string script = batch_script(batch.calls);
      webkit_web_view_evaluate_javascript(self->view, script.data(), static_cast<gssize>(script.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
      if (first) self->hold_until.store(now + kFirstDrawMicros);
      self->last_batch = now;
    }
    if (!batch.more) return G_SOURCE_REMOVE;
    if (held_for(*self) == 0) return G_SOURCE_CONTINUE;
    wake(self);
    return G_SOURCE_REMOVE;
  }
};

Bridge::Bridge(const Registry& registry, ManagedState& state, const Capabilities& capabilities,
               const EmbeddedAssets& assets, PageOrigins origins, std::function<void()> request_quit)
    : registry_(registry),
      state_(state),
      capabilities_(capabilities),
      assets_(assets),
      origins_(std::move(origins)),
      request_quit_(std::move(request_quit)),
      delivery_(std::make_shared<Delivery>()),
      in_flight_(std::make_shared<InFlight>()),
      held_bytes_(std::make_shared<HeldBytes>()),
      release_assets_(kAssetReleaseDelay, [this] { assets_.release_pages(); }) {
  std::weak_ptr<Delivery> weak = delivery_;
  delivery_->queue = std::make_shared<PageQueue>([weak] {
    if (auto delivery = weak.lock()) Delivery::wake(delivery);
  });
}

Bridge::~Bridge() {
  set_main_view(nullptr);
  // Commands on worker threads use the state and the registry, which end after the bridge; a save
  // or a read finishes first (an update check ends at its own timeout).
  in_flight_->wait_idle();
}

void Bridge::attach(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "ruvo", &Bridge::on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ruvo");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ruvo");
}

void Bridge::install_script(WebKitUserContentManager* manager) {
  WebKitUserScript* script = webkit_user_script_new(
      ruvo_bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void Bridge::set_main_view(WebKitWebView* view) {
  if (delivery_->view) g_signal_handlers_disconnect_by_data(delivery_->view, this);
  delivery_->view = view;
  if (view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(&Bridge::on_load_changed), this);
    g_signal_connect(view, "user-message-received", G_CALLBACK(&Bridge::on_user_message), this);
    new_page();
  } else {
    delivery_->queue->set_page(0);
    channels_.reset();
    listeners_.clear();
  }
}

void Bridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A committed load is a new document: its channels and listeners start from nothing.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Bridge*>(self)->new_page();
}

gboolean Bridge::on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), kBytesMessage) != 0) return FALSE;
  auto refuse = [message](const char* why) {
    webkit_user_message_send_reply(message, webkit_user_message_new(kBytesMessage, g_variant_new_string(why)));
  };
  const char* page = webkit_web_view_get_uri(view);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (view != self->delivery_->view || !page || !self->origins_.is_own(page)) {
    refuse("bytes are handed only to the application's own pages");
  } else if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    refuse("no such bytes");
  } else if (MemoryFile whole = self->held_bytes_->take(g_variant_get_string(parameters, nullptr)); !whole.fd) {
    refuse("no such bytes");
  } else {
    GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
    if (g_unix_fd_list_append(fds.get(), whole.fd.get(), nullptr) < 0) {  // appends a duplicate
      refuse("no memory file for the bytes");
    } else {
      webkit_user_message_send_reply(
          message, webkit_user_message_new_with_fd_list(kBytesMessage, g_variant_new_uint64(whole.size), fds.get()));
    }
  }
  return TRUE;
}

void Bridge::new_page() {
  const std::uint64_t page = ++last_page_;
  held_bytes_->page = page;
  held_bytes_->entries.clear();
  delivery_->queue->set_page(page);
  channels_ = std::make_shared<PageChannelSink>(delivery_->queue, page);
  listeners_.clear();
}

bool Bridge::emit(std::string_view name, const Json& payload) {
  const auto& queue = delivery_->queue;
  return queue->push(queue->page(), event_call(name, payload));
}

int Bridge::listener_count(std::string_view event) const {
  auto it = listeners_.find(event);
  return it == listeners_.end() ? 0 : it->second;
}

void Bridge::remove_listener(std::string_view event) {
  auto it = listeners_.find(event);
  if (it != listeners_.end() && --it->second <= 0) listeners_.erase(it);
}

void Bridge::on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path.starts_with(kIpcPrefix)) {
    // A command waits while a modal dialog's loop runs another, unless it runs on a worker.
    if (self->running_command_ && !self->runs_on_worker(path.substr(kIpcPrefix.size()))) {
      self->waiting_.push_back(ref_object(request));
      return;
    }
    self->serve_command(request, path.substr(kIpcPrefix.size()));
    self->run_queued_commands();
    return;
  }
  if (path.starts_with(kPiecesPrefix)) return self->serve_piece(request, path.substr(kPiecesPrefix.size()));
  self->serve_asset(request, path);
}

void Bridge::run_queued_commands() {
  while (!running_command_ && !waiting_.empty()) {
    GObjectPtr<WebKitURISchemeRequest> next = std::move(waiting_.front());
    waiting_.pop_front();
    std::string_view path = webkit_uri_scheme_request_get_path(next.get());
    serve_command(next.get(), path.substr(kIpcPrefix.size()));
  }
}

void Bridge::serve_asset(WebKitURISchemeRequest* request, std::string_view raw_path) {
  auto path = unescape(raw_path);
  if (!path) {
    respond_text(request, 400, "malformed address");
    return;
  }
  std::string_view requested = *path;
  while (requested.starts_with('/')) requested.remove_prefix(1);
  auto match = lookup_asset(requested, [this](std::string_view p) { return assets_.contains(p); });
  if (match && match->fell_back) std::fprintf(stderr, "%s\n", fallback_log_line(requested).c_str());
  auto bytes = match ? assets_.read(match->path) : std::nullopt;
  if (!bytes) {
    respond_text(request, 404, "not found");
    return;
  }
  if (!first_screen_.empty() && match->path == "index.html") {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes->get(), &size));
    std::string page = with_first_screen(std::string_view(data, size), first_screen_);
    first_screen_.clear();
    auto* held = new std::string(std::move(page));
    bytes->reset(g_bytes_new_with_free_func(held->data(), held->size(),
                                            [](gpointer s) { delete static_cast<std::string*>(s); }, held));
  }
  respond_page(request, std::string(mime_type_for(match->path)).c_str(), std::move(*bytes));
  release_assets_.touch();
}

bool Bridge::runs_on_worker(std::string_view raw_name) const {
  auto name = unescape(raw_name);
  return name && registry_.affinity(*name) == Affinity::AnyThread;
}

bool Bridge::from_own_page(WebKitURISchemeRequest* request) const {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view || view != delivery_->view) return false;
  const char* page = webkit_web_view_get_uri(view);
  if (!page || !origins_.is_own(page)) return false;
  const std::string origin = cross_origin(request);
  return origin.empty() || origins_.contains_origin(origin);
}

void Bridge::serve_command(WebKitURISchemeRequest* request, std::string_view raw_name) {
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0) {
    respond_text(request, 405, "commands are sent with POST");
    return;
  }
  auto name = unescape(raw_name);
  if (!name) {
    respond_text(request, 400, "malformed command name");
    return;
  }
  if (!from_own_page(request)) {
    respond_text(request, 403, "commands are answered only for the application's own pages");
    return;
  }
  if (Capabilities::is_platform_command(*name) && !capabilities_.allows("main", *name)) {
    respond_text(request, 403, not_allowed(*name));
    return;
  }
  const std::string body = read_body(request);
  // The same parser as the headless host's: any body, however malformed, deep or out of range,
  // is answered, never thrown.
  auto parsed = body.empty() ? Result<Json>(Json::object()) : text::parse_json(body);
  if (!parsed.ok()) {
    respond_text(request, 400, "command " + *name + ": the argument body is not JSON");
    return;
  }
  const Json& args = parsed.value();

  if (registry_.affinity(*name) == Affinity::AnyThread) {
    std::shared_ptr<WebKitURISchemeRequest> held(ref_object(request).release(), GObjectUnref());
    run_on_worker(std::move(*name), std::move(parsed).value(), takes_shared(request),
                  [held, pieces = held_bytes_](Answer answer, MemoryFile whole) {
                    respond_answer(held.get(), std::move(answer), pieces, std::move(whole));
                  });
    return;
  }

  // The request stays alive while a command spins a nested loop (a modal dialog).
  GObjectPtr<WebKitURISchemeRequest> hold = ref_object(request);
  running_command_ = true;
  Host host{state_, channels_, *this, request_quit_};
  Answer answer = registry_.dispatch(*name, args, host);
  running_command_ = false;
  respond_answer(request, std::move(answer), held_bytes_);
}

void Bridge::serve_piece(WebKitURISchemeRequest* request, std::string_view rest) {
  if (!from_own_page(request)) {
    respond_text(request, 403, "pieces are served only to the application's own pages");
    return;
  }
  const std::size_t slash = rest.find('/');
  std::size_t index = 0;
  const std::string_view number = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), index);
  GBytesPtr piece = err == std::errc() && end == number.data() + number.size() && !number.empty()
                        ? held_bytes_->piece(rest.substr(0, slash), index)
                        : nullptr;
  if (!piece) {
    respond_text(request, 404, "no such piece");
    return;
  }
  respond(request, 200, "application/octet-stream", std::move(piece));
}

// One command on a worker thread. The answer goes back to the main thread, the only one where
// WebKit takes it; the completion needs nothing of the bridge, which may be gone by then.
struct Bridge::WorkerCall {
  std::string name;
  Json args;
  Host host;
  const Registry* registry;
  std::shared_ptr<InFlight> in_flight;
  bool shared;
  AnswerTo answer_to;
  std::optional<Answer> answer;
  MemoryFile whole;
};

void Bridge::InFlight::finish() {
  std::lock_guard lock(mutex);
  if (--count == 0) idle.notify_all();
}

void Bridge::InFlight::wait_idle() {
  std::unique_lock lock(mutex);
  idle.wait(lock, [this] { return count == 0; });
}

void Bridge::run_on_worker(std::string name, Json args, bool shared, AnswerTo answer_to) {
  {
    std::lock_guard lock(in_flight_->mutex);
    ++in_flight_->count;
  }
  auto* call = new WorkerCall{std::move(name), std::move(args), Host{state_, channels_, *this, request_quit_},
                              &registry_, in_flight_, shared, std::move(answer_to), std::nullopt, {}};
  GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* result, gpointer) {
    auto* done = static_cast<WorkerCall*>(g_task_get_task_data(G_TASK(result)));
    // Moved out so that the request or reply it holds is let go here, on the main thread; the
    // task itself may end on the worker.
    AnswerTo deliver = std::move(done->answer_to);
    deliver(std::move(*done->answer), std::move(done->whole));
  }, nullptr);
  g_task_set_task_data(task, call, [](gpointer p) { delete static_cast<WorkerCall*>(p); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* work = static_cast<WorkerCall*>(data);
    work->answer.emplace(work->registry->dispatch(work->name, work->args, work->host));
    // From here on the call touches no state: a bridge waiting to go may go.
    work->in_flight->finish();
    // Copying big bytes into their memory file is the worker's job, not the main thread's; the
    // answer's own copy goes at once.
    work->whole = memory_file_for(*work->answer, work->shared);
    if (work->whole.fd) work->answer.emplace(Answer::null());
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

}  // namespace ruvo::platform
