#pragma once
// The room service on an ENet host, and a thread that runs one inside another program.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "server/Log.h"
#include "server/ServerCore.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetAddress ENetAddress;

namespace server {

class Server {
 public:
  // `log` gets the service's lines, at most so many of one kind in 10 s (see LogThrottle).
  explicit Server(ServerOptions options, LogSink log = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the socket; false (with the reason in `error`) when the address cannot be used.
  bool start(std::string* error = nullptr);
  std::uint16_t port() const { return port_; }
  std::string address() const;  // ADDR:PORT as bound
  // The socket's buffer sizes as the system granted them, in bytes.
  int receiveBuffer() const { return receiveBuffer_; }
  int sendBuffer() const { return sendBuffer_; }

  // One pass: waits up to `waitMs` for something to arrive, reads and handles everything that
  // has arrived, then sends each peer what is due for it in one datagram per channel. A pass
  // first rests as long as the last one took (see Server.cpp).
  void serviceOnce(int waitMs);
  // Disconnects everyone and closes the socket.
  void stop();

  proto::Stats stats() const { return core_ ? core_->stats() : proto::Stats{}; }

 private:
  class Host;
  ServerOptions options_;
  LogSink log_;
  std::unique_ptr<LogThrottle> throttle_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<ServerCore> core_;
  std::uint16_t port_ = 0;
  int receiveBuffer_ = 0;
  int sendBuffer_ = 0;
  std::chrono::steady_clock::duration lastPass_{};
  std::chrono::steady_clock::time_point lastPassEnd_{};

  bool handleArrivals();
  bool readable(int waitMs) const;
  void log(std::string_view line);
  const char* admit(const ENetAddress& from, double now);
  void pruneSources(double now);
  void release();
  void dropSilent();
  std::uint32_t timeoutMs() const;
  static std::string where(const ENetAddress& a);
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
