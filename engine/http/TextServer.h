#pragma once
// A small HTTP server on a loopback port of its own that answers GET requests with plain texts
// set by path: the remote texts a game serves to itself when it runs on one machine. Requests
// for other paths get 404. It runs on its own thread until it is destroyed.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace engine::http {

class TextServer {
 public:
  TextServer();
  ~TextServer();
  TextServer(const TextServer&) = delete;
  TextServer& operator=(const TextServer&) = delete;

  // Binds to a free port on 127.0.0.1 and starts answering; false when no port could be had.
  bool start();
  // "http://127.0.0.1:PORT", empty before a successful start.
  const std::string& base() const { return base_; }
  // Sets the text of a path ("/version"); may be called while requests come in.
  void set(const std::string& path, std::string text);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string base_;
  int listenSocket_ = -1;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> texts_;
};

}  // namespace engine::http
