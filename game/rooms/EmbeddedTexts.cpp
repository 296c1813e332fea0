#include "game/rooms/EmbeddedTexts.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/rooms/UpdateChecker.h"

namespace game {
namespace {

class TextServer {
 public:
  TextServer() {
    const std::string version(engine::Application::version());
    server_.Get("/version", [version](const httplib::Request&, httplib::Response& res) {
      res.set_content(version, "text/plain");
    });
    server_.Get("/info-link", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("000", "text/plain");
    });
    server_.Get("/build-number", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::to_string(kBuildNumber), "text/plain");
    });
    server_.Get("/download-link", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(base_ + "/download", "text/plain");
    });
    server_.Get("/download", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("This is the newest build of bleedout.\n", "text/plain");
    });
    server_.Get("/community", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("The bleedout community meets here.\n", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    base_ = "http://127.0.0.1:" + std::to_string(port_);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the accept loop runs would be lost and the join would hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  ~TextServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool running() const { return port_ > 0; }
  const std::string& base() const { return base_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::string base_;
};

}  // namespace

const EmbeddedTextAddresses& embeddedTextAddresses() {
  static std::mutex mutex;
  static std::unique_ptr<TextServer> server;
  static EmbeddedTextAddresses addresses;
  std::lock_guard lock(mutex);
  if (server) return addresses;
  auto s = std::make_unique<TextServer>();
  if (!s->running()) {
    engine::log::error("embedded text server: no loopback port");
    return addresses;
  }
  const std::string& base = s->base();
  addresses = {base + "/version", base + "/info-link", base + "/build-number", base + "/download-link",
               base + "/community"};
  server = std::move(s);
  return addresses;
}

}  // namespace game
