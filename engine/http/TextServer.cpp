#include "engine/http/TextServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>

namespace engine::http {

namespace {
// Every client of the process (up to 64 headless ones) asks at about the same time. A connection
// is closed after its answer, so that no client's idle connection holds a worker while others wait.
constexpr std::size_t kWorkers = 16;
// They connect at about the same time, too: the library's short queue of connections not yet
// accepted (5) would drop some, whose connects then wait for the system's retry (1 s, 3 s, ...).
constexpr int kBacklog = 128;
}  // namespace

TextServer::TextServer() : server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_->set_keep_alive_max_count(1);
  server_->set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listenSocket_ = sock;
  });
  server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    auto it = texts_.find(req.path);
    if (it == texts_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "text/plain");
  });
}

TextServer::~TextServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool TextServer::start() {
  if (!base_.empty()) return true;
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return false;
  if (listenSocket_ >= 0) ::listen(listenSocket_, kBacklog);  // the system takes a new length at once
  base_ = "http://127.0.0.1:" + std::to_string(port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the accept loop runs would be lost and the join would hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  return true;
}

void TextServer::set(const std::string& path, std::string text) {
  std::lock_guard lock(mutex_);
  texts_[path] = std::move(text);
}

}  // namespace engine::http
