/*
 * Answers HTTP requests from a table of fixed responses on one background thread, one connection
 * at a time. The constructor opens the listening socket and a stop pipe before starting the
 * thread; the destructor writes to the pipe, joins, and then closes both. Tests may change routes
 * or read the request log while the thread runs, because mutex_ guards routes_ and requested_.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace ruvo::updater::testing {
namespace {

// send() may take part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up early
// into an error return; SIGPIPE would end the test process.
void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one; getsockname() then writes it back into addr.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe(stop_pipe_) != 0)
    throw std::runtime_error("loopback server could not start");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The serving thread waits for this byte; join() would wait forever without it.
  while (::write(stop_pipe_[1], "x", 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

void LoopbackServer::set(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void LoopbackServer::serve() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Checked before accept(), so waiting connections cannot delay the stop.
    if (fds[1].revents) return;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void LoopbackServer::answer(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // For "GET /a?v=1 HTTP/1.1" the target is "/a?v=1" and the path "/a". Without a "?", find()
  // gives npos and substr() keeps the whole target.
  const std::size_t start = request.find(' ') + 1;
  const std::string target = request.substr(start, request.find(' ', start) - start);
  const std::string path = target.substr(0, target.find('?'));

  Response response{404, "not found"};
  {
    // The response is copied under the lock and sent after it, so a slow client does not block
    // set() or requested().
    std::lock_guard lock(mutex_);
    requested_.push_back(target);
    if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                     "\r\nConnection: close\r\n";
  if (response.status != 204 && response.send_length)
    head += "Content-Length: " + std::to_string(response.body.size() + response.announce_extra) + "\r\n";
  send_all(client, head + "\r\n");
  if (response.status != 204) send_all(client, response.body);
}

}  // namespace ruvo::updater::testing
