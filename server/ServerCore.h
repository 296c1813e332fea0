#pragma once
// The room service without its sockets: regions, user limit, lobby, rooms, event cache, relay
// and the checks on every message. The network host (Server.h) feeds it connections and
// datagrams; a fuzz driver can feed it anything.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/net/protocol/Protocol.h"
#include "engine/net/protocol/Rules.h"

namespace server {

namespace proto = engine::net::proto;

using ConnId = std::uint32_t;


struct Limits {
  // Messages a client may send: a bucket of `burst` that refills at `perSecond`. The game sends
  // its sync at 20 Hz and calls at its highest fire rate, both far below this.
  double messagesPerSecond = 300;
  double messageBurst = 600;
  std::size_t maxCacheEvents = 2000;  // per room
  std::size_t maxCacheBytes = 1 << 20;
  // A member's share of its room's cache is the room's limits divided by the player limit, but
  // never less than these (a body, its appearance and its selections take a handful of events).
  std::size_t minCacheShareEvents = 64;
  std::size_t minCacheShareBytes = 32 << 10;
  std::size_t maxRoomsPerRegion = 1000;
  // What the server holds for one connection that has not gone out (or, reliable, has not been
  // acknowledged): a client that reads too slowly, or not at all, is cut off beyond it instead of
  // growing the server without bound. Above a full cache, which a joiner gets at once.
  std::size_t maxBacklogBytes = 4 << 20;
  // What the server holds of one connection's incoming datagrams that are not whole yet (a
  // datagram in fragments), far above what a client that sends whole datagrams ever leaves: one
  // that keeps fragments back is cut off there instead of growing the server.
  std::size_t maxIncompleteBytes = 1 << 20;
  // A connection that has not said hello by then is closed, so that silent sockets cannot hold
  // the places of the user limit.
  double helloSeconds = 5;
};

struct ServerOptions {
  std::string bind = "0.0.0.0";
  std::uint16_t port = 7777;  // 0: any free port
  int maxUsers = 20;
  double timeoutSeconds = 20;
  // Kept by the network host, per source address: connections that have not said hello yet, and
  // new connections a second (in bursts of twice that), so that one host cannot take every place.
  int maxPendingPerAddress = 10;
  double connectsPerSecond = 20;
  Limits limits;
};

// What the core asks of its network host.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual void send(ConnId conn, int channel, std::vector<std::uint8_t> datagram) = 0;
  // Ends the connection; what was sent to it and is still queued may be dropped.
  virtual void disconnect(ConnId conn, proto::DisconnectReason reason) = 0;
};

using LogSink = std::function<void(std::string_view)>;

class ServerCore {
 public:
  ServerCore(const ServerOptions& options, Transport& transport, LogSink log = {});
  ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // A new connection with the connect data it sent. Refused (with the reason to send back) when
  // the user limit is reached or the protocol differs; nothing is kept for a refused one.
  proto::DisconnectReason connected(ConnId conn, std::uint32_t connectData, std::string_view address,
                                    double now = 0);
  // The connection has gone (left, timed out or cut off): like a leave of its room.
  void disconnected(ConnId conn);
  void received(ConnId conn, int channel, std::span<const std::uint8_t> datagram, double now);
  // Closes connections that have not said hello in time.
  void tick(double now);
  // Cuts a connection off as a rule breaker for what the host saw (it fell too far behind).
  void cutOff(ConnId conn, std::string_view why);
  // Hands the transport, for every connection with something due, its batched messages: one
  // datagram per channel unless a batch outgrows proto::kBatchLimit.
  void flush();

  proto::Stats stats() const;
  std::size_t users() const { return conns_.size(); }
  // True once the connection has said hello (false for one unknown).
  bool greeted(ConnId conn) const;
  // Regions (region and game version) with at least one connection.
  std::size_t regions() const { return regions_.size(); }

 private:
  struct Conn;
  struct Room;
  struct Region;

  void handle(Conn& c, const proto::Message& m);
  void onHello(Conn& c, const proto::Hello& m);
  void onJoinLobby(Conn& c);
  void onCreate(Conn& c, const proto::CreateRoom& m);
  void onJoin(Conn& c, const proto::JoinRoom& m);
  void onLeave(Conn& c);
  void onInstantiate(Conn& c, proto::Instantiate m);
  void onCall(Conn& c, proto::Call m);
  void onRemoveCalls(Conn& c, const proto::RemoveCalls& m);
  void onSync(Conn& c, const proto::Sync& m);

  void enterRoom(Conn& c, Room& room, const std::string& nickname);
  void leaveRoom(Conn& c);
  void violation(Conn& c, std::string_view why);
  void announceRoom(Region& region, const Room& room, bool removed);
  bool cacheEvent(Room& room, Conn& sender, std::int32_t viewId, std::string method, std::vector<std::uint8_t> frame);
  void queue(Conn& c, int channel, std::span<const std::uint8_t> frame);
  void queue(Conn& c, const proto::Message& m);
  void log(std::string_view line) const;
  Region* regionOf(const Conn& c);

  ServerOptions options_;
  Transport& transport_;
  LogSink log_;
  std::unordered_map<ConnId, std::unique_ptr<Conn>> conns_;
  std::map<std::string, std::unique_ptr<Region>, std::less<>> regions_;  // key: region + '\n' + version
  std::vector<Conn*> due_;  // connections with batched messages, in the order they got them
  // (deadline, connection) of connections still to say hello, the earliest first.
  using HelloDeadline = std::pair<double, ConnId>;
  std::priority_queue<HelloDeadline, std::vector<HelloDeadline>, std::greater<>> helloDeadlines_;
  std::uint64_t messagesIn_ = 0;
  std::uint64_t messagesOut_ = 0;
  std::size_t roomCount_ = 0;
};

// Feeds arbitrary bytes to a core as datagrams of a few connections; for fuzzing.
void fuzzServerCore(std::span<const std::uint8_t> data);

}  // namespace server
