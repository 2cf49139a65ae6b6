#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the updater's tests: each path answers a fixed response,
// one connection per request. Responses can leave out their length (the body ends when the
// connection closes) or announce more bytes than they send (a cut-off download).

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruvo::updater::testing {

struct Response {
  int status = 200;
  std::string body;
  bool send_length = true;       // false: no Content-Length, the close ends the body
  std::size_t announce_extra = 0;  // announced length exceeds the body by this much
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void set(const std::string& path, Response response);
  std::string url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"
  std::vector<std::string> requested() const;      // request targets, in arrival order

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace ruvo::updater::testing
