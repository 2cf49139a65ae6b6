#pragma once
// HTTPS requests for the updater (libcurl). Production traffic is HTTPS only; plain HTTP to
// 127.0.0.1 can be allowed explicitly so tests can serve a feed from a local server.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace ruvo::updater {

struct TransportPolicy {
  bool allow_loopback_http = false;  // tests only: also accept http://127.0.0.1
  long connect_timeout_seconds = 30;
  long stall_timeout_seconds = 60;   // abort when fewer than 1 byte/s arrive for this long
  // Nothing the updater fetches may fill the disk or the memory: a feed is a few kilobytes, a
  // release archive some tens of megabytes.
  std::uint64_t max_feed_bytes = 1u << 20;
  std::uint64_t max_download_bytes = 256u << 20;
  std::string ca_file{};  // tests only: trust these certificates instead of the system's
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Receives a streamed body. `on_start` runs once, before the first chunk, with the announced
// length; `on_chunk` returning false aborts the transfer.
struct DownloadSink {
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<bool(std::string_view chunk)> on_chunk;
};

class HttpClient {
 public:
  explicit HttpClient(TransportPolicy policy);

  // The whole answer, whatever its status. Fails when the request itself fails (the text is the
  // transport's own), when the address is not allowed by the policy, or when the body passes
  // max_feed_bytes.
  Result<HttpResponse> get(std::string_view url, std::string_view accept) const;

  // Streams a 2xx body into `sink`; any other status is a failure naming it, and so is a body
  // (announced or received) above max_download_bytes, or one that ends before its announced length.
  Result<void> download(std::string_view url, const DownloadSink& sink) const;

  // Refuses every address the policy does not allow, before any connection is made.
  Result<void> check_address(std::string_view url) const;

 private:
  TransportPolicy policy_;
};

}  // namespace ruvo::updater
