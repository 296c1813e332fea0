#pragma once
// The room service on an ENet host, and a thread that runs one inside another program.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "server/ServerCore.h"

typedef struct _ENetHost ENetHost;

namespace server {

class Server {
 public:
  explicit Server(ServerOptions options, LogSink log = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the socket; false (with the reason in `error`) when the address cannot be used.
  bool start(std::string* error = nullptr);
  std::uint16_t port() const { return port_; }
  std::string address() const;  // ADDR:PORT as bound

  // Handles what arrives for at most `waitMs`, then sends what was produced.
  void serviceOnce(int waitMs);
  // Disconnects everyone and closes the socket.
  void stop();

  proto::Stats stats() const { return core_ ? core_->stats() : proto::Stats{}; }

 private:
  class Host;
  ServerOptions options_;
  LogSink log_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<ServerCore> core_;
  std::uint16_t port_ = 0;
};

// A server on its own thread, for the embedded server of a client and for tests.
class ServerThread {
 public:
  explicit ServerThread(ServerOptions options, LogSink log = {});
  ~ServerThread();
  bool start(std::string* error = nullptr);
  std::uint16_t port() const { return port_; }
  void stop();

 private:
  Server server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::uint16_t port_ = 0;
};

}  // namespace server
