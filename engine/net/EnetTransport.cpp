/*
 * Carries one ENet client connection, turning what ENet reports into TransportEvents. open starts
 * a connect and returns before it is answered; the outcome arrives later as a Connected or
 * Disconnected event. collect does all the servicing and is reached in two ways: from poll on the
 * caller's thread, and from the keep-alive thread when poll has not run for a while, in which case
 * the events wait in background_ for the next poll. mutex_ guards the host, the peer and those
 * events between the two threads.
 */
#include "engine/net/EnetTransport.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/net/protocol/Enet.h"

namespace engine::net {

namespace {
constexpr std::uint16_t kDefaultPort = 7777;
}  // namespace

EnetTransport::EnetTransport() { ensureEnet(); }

EnetTransport::~EnetTransport() {
  // Off the wait between steps before anything of it goes.
  leaveTraffic();
  {
    std::lock_guard lock(mutex_);
    keepAliveStop_ = true;
  }
  // The stop flag was set under the mutex, so the loop cannot miss it between its check and its
  // wait. The join comes after the lock is released, as the loop needs the mutex to wake up and
  // end.
  keepAliveWake_.notify_all();
  if (keepAliveThread_.joinable()) keepAliveThread_.join();
  // A goodbye, so that the others see a leave at once rather than after the timeout.
  if (peer_ && peerUp_) {
    enet_peer_disconnect(peer_, 0);
    enet_host_flush(host_);
  }
  closeHost(false);
  for (auto& c : closing_) enet_host_destroy(c.host);
}

bool EnetTransport::open(const std::string& address, double timeoutSeconds) {
  std::lock_guard lock(mutex_);
  ENetAddress a{};
  if (!parseAddress(address, a, kDefaultPort)) {
    log::error("cannot reach the multiplayer service at '" + address + "'");
    return false;
  }
  host_ = enet_host_create(nullptr, 1, proto::kChannelCount, 0, 0);
  if (!host_) {
    log::error("cannot open a socket for the multiplayer client");
    return false;
  }
  // ENet applies this limit both ways: a packet above 1 MiB is refused by enet_peer_send and not
  // accepted from the other side.
  host_->maximumPacketSize = 1 << 20;
  peer_ = enet_host_connect(host_, &a, proto::kChannelCount, proto::kProtocolVersion);
  if (!peer_) {
    enet_host_destroy(host_);
    host_ = nullptr;
    return false;
  }
  // The clamp keeps the product within enet_uint32. A timeout of 10 s gives ms = 10000, so ENet
  // may drop a silent peer after 5 s at the earliest and does so by 10 s; 0.1 s is raised to 500
  // ms.
  const auto ms = static_cast<enet_uint32>(std::clamp(timeoutSeconds, 0.5, 600.0) * 1000);
  enet_peer_timeout(peer_, 0, ms / 2, ms);
  peerUp_ = false;
  connectBy_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return true;
}

void EnetTransport::close(bool graceful) {
  std::lock_guard lock(mutex_);
  closeHost(graceful);
}

// Gives the old host a moment to say goodbye, so that a new connection can start at once.
void EnetTransport::closeHost(bool graceful) {
  // The destructor calls this without the lock, which is allowed since it has joined the
  // keep-alive thread by then.
  assert(mutex_.heldHere() || !keepAliveThread_.joinable());
  if (!host_) return;
  if (graceful && peer_ && peerUp_) {
    // The later form sends what is still queued before the disconnect. The host then lives on in
    // closing_, where collect services it for up to a second.
    enet_peer_disconnect_later(peer_, 0);
    enet_host_flush(host_);
    closing_.push_back({host_, std::chrono::steady_clock::now() + std::chrono::seconds(1)});
  } else {
    enet_host_destroy(host_);
  }
  host_ = nullptr;
  peer_ = nullptr;
  peerUp_ = false;
  background_.clear();
}

void EnetTransport::send(int channel, std::span<const std::uint8_t> d) {
  std::lock_guard lock(mutex_);
  if (!peer_ || !peerUp_) return;
  ENetPacket* p = enet_packet_create(d.data(), d.size(), channel == proto::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet owns the packet once it is queued; after a failed send it still belongs to this code.
  if (p && enet_peer_send(peer_, static_cast<enet_uint8>(channel), p) != 0) enet_packet_destroy(p);
}

void EnetTransport::flush() {
  std::lock_guard lock(mutex_);
  if (host_) enet_host_flush(host_);
}

int EnetTransport::roundTripMs() const {
  std::lock_guard lock(mutex_);
  return peer_ ? static_cast<int>(peer_->roundTripTime) : 0;
}

int EnetTransport::trafficSocket() const {
  std::lock_guard lock(mutex_);
  return host_ ? static_cast<int>(host_->socket) : -1;
}

void EnetTransport::poll(std::vector<TransportEvent>& out) {
  lastPoll_ = std::chrono::steady_clock::now().time_since_epoch().count();
  std::lock_guard lock(mutex_);
  // What the keep-alive thread collected is older than what collect reads now, so it goes first
  // and the events stay in order.
  for (auto& e : background_) out.push_back(std::move(e));
  background_.clear();
  collect(out);
}

void EnetTransport::collect(std::vector<TransportEvent>& out) {
  assert(mutex_.heldHere());
  for (auto it = closing_.begin(); it != closing_.end();) {
    ENetEvent ev;
    bool done = std::chrono::steady_clock::now() > it->until;
    while (!done && enet_host_service(it->host, &ev, 0) > 0) {
      // A host that is closing still receives data; nobody wants it, but its packets have to be
      // freed.
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) done = true;
    }
    if (done) {
      enet_host_destroy(it->host);
      it = closing_.erase(it);
    } else {
      ++it;
    }
  }
  if (!host_) return;
  ENetEvent ev;
  // The socket is serviced once; the later enet_host_check_events calls just take the events that
  // are already queued, so a steady stream cannot keep this loop going.
  int r = enet_host_service(host_, &ev, 0);
  while (r > 0) {
    TransportEvent e;
    e.data = ev.data;
    e.channel = ev.channelID;
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        e.kind = TransportEvent::Kind::Connected;
        peerUp_ = true;
        if (peer_) keepUnreliableFlowing(peer_);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: e.kind = TransportEvent::Kind::Disconnected; break;
      case ENET_EVENT_TYPE_RECEIVE:
        e.kind = TransportEvent::Kind::Received;
        e.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        break;
      default: r = enet_host_check_events(host_, &ev); continue;
    }
    out.push_back(std::move(e));
    r = enet_host_check_events(host_, &ev);
  }
  // ENet looks at a connect that goes unanswered only when it resends, at ever longer intervals:
  // far beyond the timeout. It ends at the timeout here instead.
  if (host_ && !peerUp_ && std::chrono::steady_clock::now() > connectBy_) {
    // closeHost clears background_, which is what out refers to on the keep-alive thread, so the
    // event is pushed after it.
    closeHost(false);
    TransportEvent e;
    e.kind = TransportEvent::Kind::Disconnected;
    out.push_back(std::move(e));
  }
}

void EnetTransport::keepAliveInBackground(float seconds) {
  {
    std::lock_guard lock(mutex_);  // the keep-alive thread reads it
    keepAliveSeconds_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  }
  // The thread is started once and runs until the destructor. Setting 0 later leaves it waking and
  // doing nothing.
  if (keepAliveSeconds_ > 0 && !keepAliveThread_.joinable()) keepAliveThread_ = std::thread([this] { keepAliveLoop(); });
}

void EnetTransport::keepAliveLoop() {
  using namespace std::chrono;
  std::unique_lock lock(mutex_);
  while (!keepAliveStop_) {
    // The wait releases the mutex, so poll and send get their turn between rounds.
    keepAliveWake_.wait_for(lock, milliseconds(50));
    if (keepAliveStop_) break;
    // With keepAliveSeconds_ at 60, a stall of 150 ms is left alone, one of 5 s is serviced, and
    // past 60 s servicing stops until poll runs again.
    const auto stalled = steady_clock::now() - steady_clock::time_point(steady_clock::duration(lastPoll_.load()));
    // Only while the main loop stalls, and not longer than asked.
    if (stalled < milliseconds(200) || stalled > duration<float>(keepAliveSeconds_)) continue;
    collect(background_);
  }
}

}  // namespace engine::net
