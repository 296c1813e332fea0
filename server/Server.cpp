#include "server/Server.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/net/protocol/Enet.h"

#include <enet/time.h>

namespace server {

using namespace engine::net;
using proto::DisconnectReason;

namespace {
// A datagram costs the server far more than the messages in it (mostly in the kernel), so under
// load a pass rests before it reads: as long as the last pass took, at most kMaxRest. More
// arrives during the rest, every peer's batch is fuller and the datagrams fewer, so a heavier
// load makes longer passes and rests but not proportionally more datagrams; a message then waits
// at most a rest and a pass. Light load makes passes of one or two arrivals, too short to gather
// anything by resting: those go on at once.
constexpr auto kMaxRest = std::chrono::milliseconds(4);
constexpr auto kMinPassToRest = std::chrono::microseconds(250);
// Reads of up to 256 datagrams each that one pass makes before it sends, so that a flood of
// input cannot hold back what is due.
constexpr int kMaxReadsPerPass = 16;
// Socket buffers per user, so that what arrives during a rest and a pass is kept.
constexpr int kBufferPerUser = 8 * 1024;
constexpr int kMinBuffer = 256 * 1024;
constexpr int kMaxBuffer = 16 * 1024 * 1024;
// A connection being sent away (refused or cut off) gets this long to acknowledge its goodbye
// before its slot is taken back; it holds no user place meanwhile.
constexpr enet_uint32 kGoodbyeMs = 1000;
// How often the host looks for peers that have gone silent.
constexpr enet_uint32 kSilenceCheckMs = 100;

void sendAway(ENetPeer* peer, DisconnectReason why) {
  enet_peer_timeout(peer, 0, kGoodbyeMs, kGoodbyeMs);
  enet_peer_disconnect(peer, static_cast<enet_uint32>(why));
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The ENet side: connection ids for peers, and the core's transport.
class Server::Host : public Transport {
 public:
  ENetHost* host = nullptr;
  std::unordered_map<ConnId, ENetPeer*> peers;
  ConnId nextId = 1;
  // Bytes of each peer slot's packets that ENet still holds (not yet sent, or sent reliably and
  // not yet acknowledged); a packet gives its bytes back when ENet frees it. Sized once, since
  // the packets point into it.
  std::vector<std::size_t> backlog;
  std::size_t maxBacklog = 0;
  std::vector<ConnId> behind;  // over maxBacklog during the last flush
  std::vector<std::pair<ConnId, const char*>> cut;  // to cut off at the end of the pass
  std::vector<ConnId> leaving;  // sent away by the core: their places are free at the end of the pass
  // What one source address holds: connect tokens (a bucket refilled at the connect rate) and its
  // connections that have not said hello yet.
  struct Source {
    double tokens = 0;
    double refilled = 0;
    std::vector<ConnId> pending;
  };
  std::unordered_map<enet_uint32, Source> sources;
  double sourcesPruned = 0;
  enet_uint32 silenceChecked = 0;

  ~Host() override {
    if (host) enet_host_destroy(host);  // frees the packets, which give back into `backlog`
  }
  static void released(ENetPacket* p) { *static_cast<std::size_t*>(p->userData) -= p->dataLength; }

  void send(ConnId conn, int channel, std::vector<std::uint8_t> datagram) override {
    auto it = peers.find(conn);
    if (it == peers.end()) return;
    std::size_t& held = backlog[static_cast<std::size_t>(it->second - host->peers)];
    if (held + datagram.size() > maxBacklog) {
      if (std::find(behind.begin(), behind.end(), conn) == behind.end()) behind.push_back(conn);
      return;
    }
    const enet_uint32 flags = channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* p = enet_packet_create(datagram.data(), datagram.size(), flags);
    if (!p) return;
    held += p->dataLength;
    p->userData = &held;
    p->freeCallback = &Host::released;
    if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), p) != 0) enet_packet_destroy(p);
  }
  void disconnect(ConnId conn, DisconnectReason reason) override {
    auto it = peers.find(conn);
    if (it == peers.end()) return;
    sendAway(it->second, reason);
    leaving.push_back(conn);
  }
};

Server::Server(ServerOptions options, LogSink log) : options_(std::move(options)), log_(std::move(log)) {
  if (log_) throttle_ = std::make_unique<LogThrottle>(log_);
}

void Server::log(std::string_view line) {
  if (throttle_) throttle_->line(line, steadySeconds());
}

Server::~Server() { stop(); }

bool Server::start(std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!ensureEnet()) return fail("ENet could not be initialised");
  ENetAddress address{};
  if (!parseAddress(options_.bind, address, options_.port)) return fail("cannot use address '" + options_.bind + "'");
  address.port = options_.port;
  host_ = std::make_unique<Host>();
  // Spare peers, so that connections beyond the user limit can still be told why, and so that one
  // address, which may hold no more than the user limit and its pending share, leaves spares to
  // the others. ENet walks every peer on each pass, so the spares stay few.
  const std::size_t users = static_cast<std::size_t>(std::max(1, options_.maxUsers));
  const std::size_t spare = static_cast<std::size_t>(std::clamp(options_.maxPendingPerAddress, 1, 64));
  const std::size_t share = users + spare;
  const std::size_t peers = std::min<std::size_t>(share + spare + 16, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  errno = 0;
  host_->host = enet_host_create(&address, peers, proto::kChannelCount, 0, 0);
  if (!host_->host) {
    const int err = errno;
    host_.reset();
    return fail("cannot bind " + formatAddress(address) + ": " + (err ? std::strerror(err) : "unknown error"));
  }
  host_->host->duplicatePeers = share;
  host_->host->maximumPacketSize = proto::kMaxDatagram;
  host_->backlog.assign(host_->host->peerCount, 0);
  // ENet takes nothing more in from a peer beyond this; the pass cuts such a peer off.
  host_->host->maximumWaitingData = std::max<std::size_t>(options_.limits.maxIncompleteBytes, proto::kMaxDatagram);
  host_->maxBacklog = options_.limits.maxBacklogBytes;
  const int buffer = static_cast<int>(
      std::clamp<long long>(static_cast<long long>(options_.maxUsers) * kBufferPerUser, kMinBuffer, kMaxBuffer));
  const SocketBuffers granted = sizeSocketBuffers(host_->host, buffer, buffer);
  receiveBuffer_ = granted.receive;
  sendBuffer_ = granted.send;
  ENetAddress bound{};
  if (enet_socket_get_address(host_->host->socket, &bound) == 0) address.port = bound.port;
  port_ = address.port;
  core_ = std::make_unique<ServerCore>(options_, *host_, [this](std::string_view line) { log(line); });
  return true;
}

std::string Server::address() const {
  ENetAddress a{};
  parseAddress(options_.bind, a, port_);
  a.port = port_;
  return formatAddress(a);
}

void Server::serviceOnce(int waitMs) {
  if (!host_) return;
  using Clock = std::chrono::steady_clock;
  if (lastPass_ >= kMinPassToRest)
    std::this_thread::sleep_until(lastPassEnd_ + std::min<Clock::duration>(lastPass_, kMaxRest));
  // Nothing may have arrived; the pass still runs, for ENet's own timers (pings, resends, timeouts).
  readable(waitMs);
  const auto start = Clock::now();
  for (int read = 0; read < kMaxReadsPerPass; ++read)
    if (!handleArrivals() || !readable(0)) break;
  // Everything whole has been handed over: what a peer still has waiting is incomplete.
  for (auto& [id, peer] : host_->peers)
    if (peer->totalWaitingData >= host_->host->maximumWaitingData) host_->cut.emplace_back(id, "holds back fragments");
  core_->tick(static_cast<double>(enet_time_get()) / 1000.0);
  core_->flush();
  for (ConnId id : host_->behind) host_->cut.emplace_back(id, "too far behind with what it is sent");
  host_->behind.clear();
  // Cutting them off tells their rooms, which is sent at once.
  for (auto& [id, why] : std::exchange(host_->cut, {})) core_->cutOff(id, why);
  dropSilent();
  release();
  core_->flush();
  enet_host_flush(host_->host);
  if (throttle_) throttle_->tick(steadySeconds());
  lastPassEnd_ = Clock::now();
  lastPass_ = lastPassEnd_ - start;
}

// Those the core sent away hold no place while they say goodbye; ENet's disconnect event for them
// comes later and finds nothing.
void Server::release() {
  for (ConnId id : std::exchange(host_->leaving, {})) {
    auto it = host_->peers.find(id);
    if (it == host_->peers.end()) continue;
    it->second->data = nullptr;
    host_->peers.erase(it);
    core_->disconnected(id);
  }
}

// ENet gives up on a peer only after its retries, which take far longer than the timeout; a peer
// that has acknowledged nothing for the timeout (it is pinged well within it) is dropped here.
void Server::dropSilent() {
  const enet_uint32 now = host_->host->serviceTime;
  if (ENET_TIME_DIFFERENCE(now, host_->silenceChecked) < kSilenceCheckMs) return;
  host_->silenceChecked = now;
  const auto limit = timeoutMs();
  std::vector<ConnId> silent;
  for (auto& [id, peer] : host_->peers)
    if (ENET_TIME_DIFFERENCE(now, peer->lastReceiveTime) > limit) silent.push_back(id);
  for (ConnId id : silent) {
    ENetPeer* peer = host_->peers[id];
    log("timed out " + std::to_string(id) + " (" + where(peer->address) + "): nothing heard for " +
        std::to_string(ENET_TIME_DIFFERENCE(now, peer->lastReceiveTime) / 1000.0).substr(0, 4) + " s");
    peer->data = nullptr;
    host_->peers.erase(id);
    enet_peer_disconnect_now(peer, 0);
    core_->disconnected(id);
  }
}

enet_uint32 Server::timeoutMs() const {
  return static_cast<enet_uint32>(std::max(0.1, options_.timeoutSeconds) * 1000);
}

std::string Server::where(const ENetAddress& a) {
  char ip[64] = {};
  enet_address_get_host_ip(&a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(a.port);
}

// Why a new connection from this address is refused before the core sees it, or nullptr.
const char* Server::admit(const ENetAddress& from, double now) {
  Host::Source& s = host_->sources[from.host];
  const double rate = std::max(0.01, options_.connectsPerSecond);
  const double burst = std::max(1.0, 2 * rate);
  if (s.refilled == 0) s.tokens = burst;
  s.tokens = std::min(burst, s.tokens + std::max(0.0, now - s.refilled) * rate);
  s.refilled = now;
  std::erase_if(s.pending, [&](ConnId id) { return !host_->peers.contains(id) || core_->greeted(id); });
  if (static_cast<int>(s.pending.size()) >= options_.maxPendingPerAddress) return "too many connections not yet greeted from its address";
  if (s.tokens < 1) return "its address connects too fast";
  s.tokens -= 1;
  return nullptr;
}

// Forgets addresses that hold nothing and whose bucket is full again, now and then.
void Server::pruneSources(double now) {
  if (now - host_->sourcesPruned < 10) return;
  host_->sourcesPruned = now;
  const double full = std::max(1.0, 2 * options_.connectsPerSecond);
  std::erase_if(host_->sources, [&](const auto& entry) {
    const Host::Source& s = entry.second;
    const bool waiting = std::any_of(s.pending.begin(), s.pending.end(), [&](ConnId id) { return host_->peers.contains(id); });
    return !waiting && s.tokens + (now - s.refilled) * options_.connectsPerSecond >= full;
  });
}

bool Server::readable(int waitMs) const {
  pollfd p{host_->host->socket, POLLIN, 0};
  return poll(&p, 1, std::max(0, waitMs)) > 0 && (p.revents & POLLIN);
}

// Reads what the socket holds (up to ENet's batch of 256 datagrams) and hands every event to the
// core; true when the batch was full, so that more may be waiting.
bool Server::handleArrivals() {
  constexpr enet_uint32 kEnetBatch = 256;
  const enet_uint32 before = host_->host->totalReceivedPackets;
  ENetEvent ev;
  const double now = static_cast<double>(enet_time_get()) / 1000.0;
  int r = enet_host_service(host_->host, &ev, 0);
  while (r > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        ev.peer->data = nullptr;
        const std::string from = where(ev.peer->address);
        const double seconds = steadySeconds();
        pruneSources(seconds);
        if (const char* refusal = admit(ev.peer->address, seconds)) {
          // Told like a full server: a client tries again a little later.
          log("refused " + from + ": " + refusal);
          sendAway(ev.peer, DisconnectReason::UserLimit);
          break;
        }
        const ConnId id = host_->nextId++;
        const DisconnectReason why = core_->connected(id, ev.data, from, now);
        if (why != DisconnectReason::None) {
          sendAway(ev.peer, why);
          break;
        }
        const enet_uint32 ms = timeoutMs();
        enet_peer_timeout(ev.peer, 0, ms, ms);
        // Pinged well within the timeout, so that a live peer always has something to acknowledge.
        enet_peer_ping_interval(ev.peer, std::min<enet_uint32>(ENET_PEER_PING_INTERVAL, ms / 4));
        keepUnreliableFlowing(ev.peer);
        host_->peers[id] = ev.peer;
        host_->sources[ev.peer->address.host].pending.push_back(id);
        ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        if (ev.peer->data) {
          const auto id = static_cast<ConnId>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
          core_->received(id, ev.channelID, {ev.packet->data, ev.packet->dataLength}, now);
        }
        enet_packet_destroy(ev.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        if (ev.peer->data) {
          const auto id = static_cast<ConnId>(reinterpret_cast<std::uintptr_t>(ev.peer->data));
          ev.peer->data = nullptr;
          host_->peers.erase(id);
          core_->disconnected(id);
        }
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
    r = enet_host_check_events(host_->host, &ev);
  }
  return host_->host->totalReceivedPackets - before >= kEnetBatch;
}

void Server::stop() {
  if (!host_) return;
  for (auto& [id, peer] : host_->peers) enet_peer_disconnect(peer, static_cast<enet_uint32>(DisconnectReason::ServerClosing));
  enet_host_flush(host_->host);
  // Give the goodbyes a moment to leave; peers that do not answer are dropped with the host.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  ENetEvent ev;
  while (!host_->peers.empty() && std::chrono::steady_clock::now() < until) {
    if (enet_host_service(host_->host, &ev, 10) > 0) {
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT && ev.peer->data)
        host_->peers.erase(static_cast<ConnId>(reinterpret_cast<std::uintptr_t>(ev.peer->data)));
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
  }
  if (throttle_) throttle_->flush(steadySeconds());
  core_.reset();
  host_.reset();
}

ServerThread::ServerThread(ServerOptions options, LogSink log) : server_(std::move(options), std::move(log)) {}

ServerThread::~ServerThread() { stop(); }

bool ServerThread::start(std::string* error) {
  if (!server_.start(error)) return false;
  port_ = server_.port();
  thread_ = std::thread([this] {
    while (!stop_.load(std::memory_order_relaxed)) server_.serviceOnce(2);
    server_.stop();
  });
  return true;
}

void ServerThread::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace server
