#include "engine/http/TextServer.h"

#include <httplib.h>

#include <chrono>

namespace engine::http {

TextServer::TextServer() : server_(std::make_unique<httplib::Server>()) {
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
