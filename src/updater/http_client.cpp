/*
 * Performs the updater's requests with libcurl, collecting a feed in memory or passing a download
 * chunk by chunk to a sink. Both paths check the address, build a handle with make_request and run
 * it in the calling thread, while on_write receives the body and enforces the size limit. A
 * Transfer on the caller's stack links the two: the callback stops curl by returning a short count
 * and leaves the reason in the flags, which are read before curl's own error code.
 */
#include "updater/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace ruvo::updater {
namespace {

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlStringDeleter {
  void operator()(char* s) const { curl_free(s); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

// Clients may be constructed on several threads, so call_once makes the process-wide setup run
// once and finish before any of them goes on to create a handle.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One of `sink` and `body` is set, and on_write picks its mode by `body`. get and download fill
// the first four members by position, so their order matters.
struct Transfer {
  CURL* curl = nullptr;
  const DownloadSink* sink = nullptr;
  std::string* body = nullptr;  // collects the body instead of a sink
  std::uint64_t limit = 0;
  std::uint64_t received = 0;
  bool started = false;
  bool bad_status = false;
  bool too_large = false;
  long status = 0;
};

// Only exact multiples are shortened: 268435456 gives `256 MiB`, 1572864 gives `1536 KiB`, and
// 1500 stays `1500 bytes`.
std::string size_text(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t.received += n;
  if (t.body) {
    // The count already includes this chunk, so a body of exactly `limit` bytes passes and the
    // chunk that goes over is not stored.
    if (t.received > t.limit) {
      t.too_large = true;
      return 0;
    }
    t.body->append(data, n);
    return n;
  }
  // Status and announced length are judged on the first chunk, so an error page or an oversized
  // file is refused before the sink sees anything.
  if (!t.started) {
    t.started = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status > 299) {
      t.bad_status = true;
      return 0;
    }
    // curl reports -1 when no length was announced; the sink then gets an empty optional.
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<std::uint64_t>(length) > t.limit) {
      t.too_large = true;
      return 0;
    }
    t.sink->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                 : std::nullopt);
  }
  // The announced length may be absent, so received bytes are counted too. Earlier chunks have
  // already gone to the sink by then.
  if (t.received > t.limit) {
    t.too_large = true;
    return 0;
  }
  return t.sink->on_chunk(std::string_view(data, n)) ? n : 0;
}

std::string transport_error(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail && *detail) text += std::string(": ") + detail;
  return text;
}

}  // namespace

HttpClient::HttpClient(TransportPolicy policy) : policy_(policy) { global_init(); }

Result<void> HttpClient::check_address(std::string_view url) const {
  std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  const std::string text(url);
  // No default scheme is asked for, so an address without one fails to parse here.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return make_error("invalid update address `" + text + "`");
  // curl allocates both strings, so each goes straight to an owner that releases it with
  // curl_free.
  char* scheme_raw = nullptr;
  char* host_raw = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme_raw, 0);
  CurlString scheme(scheme_raw);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host_raw, 0);
  CurlString host(host_raw);
  const std::string_view s = scheme ? scheme.get() : "";
  if (s == "https") return {};
  if (s == "http" && policy_.allow_loopback_http && host && std::string_view(host.get()) == "127.0.0.1")
    return {};
  return make_error("update addresses must use HTTPS: `" + text + "`");
}

namespace {

// curl keeps the pointer to `error_buffer`, so the caller's buffer must outlive the handle. The
// option strings are copied by curl, so `text` may go when this returns.
Result<CurlHandle> make_request(std::string_view url, const TransportPolicy& policy, char* error_buffer) {
  CurlHandle curl(curl_easy_init());
  if (!curl) return make_error("could not start an HTTP request");
  const std::string text(url);
  const char* protocols = policy.allow_loopback_http ? "http,https" : "https";
  curl_easy_setopt(curl.get(), CURLOPT_URL, text.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, protocols);
  // check_address sees only the first address, so curl itself must limit the protocols that a
  // redirect may switch to.
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, policy.connect_timeout_seconds);
  // Together these two end a stalled transfer. No limit is set on the total time, so a slow
  // download that keeps moving can finish.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, policy.stall_timeout_seconds);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Ruvo-Updater/" RUVO_VERSION);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_buffer);
  if (!policy.ca_file.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, policy.ca_file.c_str());
  return curl;
}

}  // namespace

Result<HttpResponse> HttpClient::get(std::string_view url, std::string_view accept) const {
  RUVO_TRY(check_address(url));
  char error_buffer[CURL_ERROR_SIZE] = {};
  RUVO_ASSIGN_OR_RETURN(auto curl, make_request(url, policy_, error_buffer));
  // curl does not copy the header list, so it has to live until the request is done.
  std::unique_ptr<curl_slist, CurlSlistDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + std::string(accept)).c_str()));
  HttpResponse response;
  Transfer transfer{curl.get(), nullptr, &response.body, policy_.max_feed_bytes};
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl.get());
  // A refusal by on_write also surfaces as a write error, so the flag is tested first to name the
  // real reason.
  if (transfer.too_large)
    return make_error("the update feed is larger than the limit of " + size_text(policy_.max_feed_bytes));
  if (code != CURLE_OK) return make_error(transport_error(code, error_buffer));
  // A 404 arrives here as a success with its body; judging the status is left to the caller.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

Result<void> HttpClient::download(std::string_view url, const DownloadSink& sink) const {
  RUVO_TRY(check_address(url));
  char error_buffer[CURL_ERROR_SIZE] = {};
  RUVO_ASSIGN_OR_RETURN(auto curl, make_request(url, policy_, error_buffer));
  Transfer transfer{curl.get(), &sink, nullptr, policy_.max_download_bytes};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl.get());
  if (transfer.bad_status)
    return make_error("the update download answered HTTP status " + std::to_string(transfer.status));
  if (transfer.too_large)
    return make_error("the update download is larger than the limit of " + size_text(policy_.max_download_bytes));
  if (code == CURLE_PARTIAL_FILE)
    return make_error("the update download ended early: " + transport_error(code, error_buffer));
  // With both flags ruled out above, a write error means that on_chunk returned false.
  if (code == CURLE_WRITE_ERROR) return make_error("the update download was abandoned while writing it");
  if (code != CURLE_OK) return make_error(transport_error(code, error_buffer));
  if (!transfer.started) {
    // An empty body never reaches the write callback; the status still decides.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &transfer.status);
    if (transfer.status < 200 || transfer.status > 299)
      return make_error("the update download answered HTTP status " + std::to_string(transfer.status));
    // The sink gets its start even when no chunk follows, with a known length of 0.
    sink.on_start(0);
  }
  return {};
}

}  // namespace ruvo::updater
