#pragma once
// The command bridge between the page and the native core, over the "ruvo" URI scheme:
//
//   GET  ruvo://localhost/<path>           an embedded UI file (lookup order in asset_lookup.h)
//   POST ruvo://localhost/__ipc/<command>  body: the JSON argument object; answer 200 JSON,
//                                          200 octet-stream (raw bytes) or 4xx with the error text
//   GET  ruvo://localhost/__pieces/<token>/<index>
//                                          raw bytes of more than 4 MiB: the command answers
//                                          {token, size, piece} as application/x-ruvo-pieces+json
//                                          and the page fetches the pieces in turn; a token is
//                                          unguessable, lives 30 s or until its last piece, and
//                                          serves only the page load it was made for
//
// Rows marked Affinity::AnyThread run on worker threads and answer on the main thread when they
// are done, whatever else runs. The others run on the main thread one at a time, in arrival order:
// a call that arrives while another runs (a modal dialog spins a nested loop) waits its turn.
// "<service>:<op>" commands pass the capability check first. Channel messages and named events
// travel back through the page queue.
//
//   POST ruvo://localhost/__ipc/<command>?shared
//                                          the same, from a page that has the web-process
//                                          extension: raw bytes and JSON text of more than 256 KiB
//                                          are answered {token, size, json} as
//                                          application/x-ruvo-shared+json, and the
//                                          page takes them whole with the user message "ruvo.bytes"
//                                          (a sealed memory file comes back, mapped by the page)
//
// Every other answer, raw bytes too, reaches the page through the scheme, which WebKit reads in
// 8 KiB pieces with one main-loop turn each, keeping them as a list it copies as it grows: one
// answer costs more than its size says, and holds up every answer queued behind it. Without the
// extension, big byte answers therefore go in 4 MiB pieces, each its own request, so the cost
// stays in step with the size and a cheap answer waits for one piece at most. A script message
// reply was measured as another way (bench/desktop/README.md): it carries no ArrayBuffer, and the
// Base64 text it can carry costs more CPU than the scheme.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "lib/managed_state.h"
#include "lib/registry.h"
#include "lib/unique_fd.h"
#include "platform/capabilities.h"
#include "platform/embedded_assets.h"
#include "platform/services/debounced_timer.h"
#include "platform/gobject_ptr.h"
#include "platform/page_origin.h"
#include "platform/page_queue.h"

namespace ruvo::platform {

class Bridge : public EventSink {
 public:
  Bridge(const Registry& registry, ManagedState& state, const Capabilities& capabilities,
         const EmbeddedAssets& assets, PageOrigins origins, std::function<void()> request_quit);
  ~Bridge() override;
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Serves the "ruvo" scheme in `context` (secure and CORS-enabled, so a development page on
  // http://localhost:4200 can call commands too).
  void attach(WebKitWebContext* context);
  // The bridge script, injected at document start into every page of views using `manager`.
  static void install_script(WebKitUserContentManager* manager);

  // The web view of the window labelled "main"; null when it is gone.
  void set_main_view(WebKitWebView* view);

  // The first screen of the document opened at launch (first_screen.h): the next answer for
  // "index.html" carries it, and no later one does (a reload shows the UI's own screen).
  void set_first_screen(std::string markup) { first_screen_ = std::move(markup); }

  // Named events to the page; thread-safe.
  bool emit(std::string_view name, const Json& payload) override;

  // Listeners the current page registered through event:listen, per event name.
  int listener_count(std::string_view event) const;
  void add_listener(std::string_view event) { ++listeners_[std::string(event)]; }
  void remove_listener(std::string_view event);

  // Big byte answers the page fetches in pieces or takes whole (bridge.cpp).
  struct HeldBytes;
  // A big byte answer, or a big answer's JSON text, copied into a sealed memory file for a page
  // that takes it whole.
  struct MemoryFile {
    UniqueFd fd;
    std::size_t size = 0;
    bool json = false;
  };

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  // The web-process extension taking a big byte answer whole (web_process/bytes_extension.cpp).
  static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  void serve_asset(WebKitURISchemeRequest* request, std::string_view path);
  void serve_command(WebKitURISchemeRequest* request, std::string_view command);
  // The calling page is the main view showing one of the application's own pages.
  bool from_own_page(WebKitURISchemeRequest* request) const;
  void run_queued_commands();
  // Where a command's answer goes: called once, on the main thread.
  // `file` holds the answer's bytes when the worker copied them into a memory file already.
  using AnswerTo = std::function<void(Answer, MemoryFile file)>;
  // `shared`: the page takes big byte answers whole, so the worker makes their memory file too.
  void run_on_worker(std::string name, Json args, bool shared, AnswerTo answer_to);
  bool runs_on_worker(std::string_view raw_name) const;
  void new_page();

  const Registry& registry_;
  ManagedState& state_;
  const Capabilities& capabilities_;
  const EmbeddedAssets& assets_;
  PageOrigins origins_;
  std::function<void()> request_quit_;

  struct Delivery;
  std::shared_ptr<Delivery> delivery_;  // shared with idle callbacks that may outlive a page
  std::shared_ptr<ChannelSink> channels_;  // sink of the page load now shown
  std::uint64_t last_page_ = 0;
  std::map<std::string, int, std::less<>> listeners_;

  // Commands running on worker threads; the destructor waits for none to be left.
  struct InFlight {
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
    void finish();
    void wait_idle();
  };
  struct WorkerCall;
  std::shared_ptr<InFlight> in_flight_;
  std::shared_ptr<HeldBytes> held_bytes_;
  void serve_piece(WebKitURISchemeRequest* request, std::string_view rest);

  std::string first_screen_;
  // Once the page has stopped loading files, the bundle's pages go back to the system.
  DebouncedTimer release_assets_;

  bool running_command_ = false;
  std::deque<GObjectPtr<WebKitURISchemeRequest>> waiting_;
};

}  // namespace ruvo::platform
