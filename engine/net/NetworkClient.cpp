/*
 * Keeps one world's link to the multiplayer service: it turns transport events into state, room
 * contents, objects and listener callbacks, and batches what the game sends. networkPump queues
 * what arrived in events_ and delivers it in order, unless a scene load holds it; networkSend adds
 * due sync state and flushes the batches in out_. state_ decides what is accepted: Idle,
 * Connecting, Handshake, Ready, then Joining, InRoom and Leaving, and back to Ready. A lost link
 * sets state_ to Idle at once, but the room and the callback wait their turn in events_.
 */
#include "engine/net/NetworkClient.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/EnetTransport.h"
#include "engine/net/NetworkView.h"
#include "engine/net/protocol/Rules.h"

namespace engine::net {

namespace {

// Maps the reason that came with a disconnect to the cause listeners see. Without a reason, wasUp
// tells a link that went silent from a service that never answered.
int causeOf(std::uint32_t reason, bool wasUp) {
  switch (static_cast<proto::DisconnectReason>(reason)) {
    case proto::DisconnectReason::UserLimit: return kUserLimit;
    case proto::DisconnectReason::ProtocolVersion: return kRefusedVersion;
    case proto::DisconnectReason::RuleBroken: return kCutOff;
    case proto::DisconnectReason::ServerClosing: return kConnectionLost;
    case proto::DisconnectReason::None: return wasUp ? kTimedOut : kUnreachable;
  }
  // A reason this client does not know (a newer service): the service closed the connection.
  return kConnectionLost;
}

// Cuts at a character boundary so that a cut never leaves half a UTF-8 sequence.
std::string capUtf8(std::string_view s, std::size_t max) {
  if (s.size() <= max) return std::string(s);
  // s[n] is the first byte to be cut off; while it is a continuation byte, the cut would fall
  // inside a character. For "ab" followed by the two bytes C3 A9 and max 3, s[3] is A9, so n drops
  // to 2, and C3 there ends the loop: the result is "ab".
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xc0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

}  // namespace

NetworkClient& client() { return NetworkClient::attach(World::current()); }

NetworkClient& NetworkClient::attach(World& world) {
  // One client per world: the first call adds it as a system, later ones find it.
  if (auto* c = world.system<NetworkClient>()) return *c;
  return world.addSystem<NetworkClient>(world);
}

NetworkClient::NetworkClient(World& world, std::unique_ptr<Transport> transport)
    : world_(world), transport_(transport ? std::move(transport) : std::make_unique<EnetTransport>()) {
  static std::once_flag hook;
  // The hook between steps is set once per process, however many worlds and clients there are, so
  // it goes through the static wait rather than through one client.
  std::call_once(hook, [] { setDefaultBetweenSteps([] { NetworkClient::waitForTraffic(1); }); });
  sceneListener_ = world_.sceneLoaded().connect([this](int index) { onSceneLoaded(index); });
}

NetworkClient::~NetworkClient() {
  world_.sceneLoaded().disconnect(sceneListener_);
  // What the last frame queued goes out before the transport says goodbye.
  flush();
  transport_.reset();
}


// ---- connection ------------------------------------------------------------------------------

bool NetworkClient::connectUsingSettings() {
  return connect(settings_.serverAddress, settings_.defaultRegion);
}

bool NetworkClient::connectToRegion(std::string_view token) {
  if (!proto::isRegion(token)) return false;
  return connect(hadConnection_ ? lastAddress_ : settings_.serverAddress, std::string(token));
}

bool NetworkClient::reconnect() {
  if (!hadConnection_) return false;
  return connect(lastAddress_, lastRegion_);
}

bool NetworkClient::connect(std::string address, std::string region) {
  if (state_ != State::Idle || !proto::isRegion(region)) return false;
  // Both parameters are taken by value, so reconnect can pass lastAddress_ and lastRegion_
  // themselves. They are stored before the attempt, so a failed one can be repeated too.
  lastAddress_ = address;
  lastRegion_ = region;
  hadConnection_ = true;
  region_ = region;
  // An empty address is the local service that the game's composition runs in this process.
  std::string target = address.empty() ? (settings_.localService ? settings_.localService() : std::string()) : address;
  if (target.empty()) log::error("cannot reach the multiplayer service at 'embedded'");
  if (target.empty() || !transport_->open(target, settings_.timeoutSeconds)) {
    state_ = State::Idle;
    // The return value says that the attempt was accepted, not that it worked. A failure to open
    // is reported like any other lost connection, through onDisconnected in a later pump, and not
    // from inside this call.
    events_.push_back(Disconnected{kUnreachable});
    return true;
  }
  linkOpen_ = true;
  linkUp_ = false;
  state_ = State::Connecting;
  return true;
}

void NetworkClient::closeLink(bool graceful) {
  if (!linkOpen_) return;
  transport_->close(graceful);
  linkOpen_ = false;
  linkUp_ = false;
  arrived_.clear();
  // Messages still queued belong to the link that is closing; left in place, they would go out on
  // the next one ahead of its Hello.
  for (auto& b : out_) b.take();
}

void NetworkClient::disconnect() {
  if (state_ == State::Idle) return;
  // The order matters: closeLink empties the batches, so what was queued has to be sent before it.
  flush();
  closeLink(true);
  dropRoom();
  state_ = State::Idle;
  inLobby_ = false;
  // Messages that arrived but were not yet delivered are dropped, and a hold for a scene load
  // ends, so that the disconnect is the next thing listeners hear.
  events_.clear();
  holding_ = false;
  events_.push_back(Disconnected{kNoCause});
}

bool NetworkClient::isConnected() const {
  // Handshake does not count: the transport is up by then, but the service has not sent its
  // Welcome.
  return state_ == State::Ready || state_ == State::Joining || state_ == State::InRoom || state_ == State::Leaving;
}

int NetworkClient::ping() const { return isConnected() && linkOpen_ ? transport_->roundTripMs() : 0; }

bool NetworkClient::setNickname(std::string_view nickname) {
  // Control characters make the whole name fail and the old nickname stays. Bytes from 0x80 up
  // pass, as they are part of UTF-8 sequences.
  for (unsigned char c : nickname)
    if (c < 0x20 || c == 0x7f) return false;
  nickname_ = capUtf8(nickname, proto::kMaxNicknameLength);
  return true;
}

// ---- lobby and rooms -------------------------------------------------------------------------

bool NetworkClient::joinLobby() {
  if (state_ != State::Ready) return false;
  // A repeated call succeeds without a second request. inLobby_ is cleared on joining a room and
  // on a disconnect, after which a new request goes out.
  if (!inLobby_) send(proto::JoinLobby{});
  inLobby_ = true;
  return true;
}

bool NetworkClient::joinRoom(std::string_view name) {
  if (state_ != State::Ready || !proto::isPrintableName(name) || name.size() > proto::kMaxNameLength) return false;
  // The nickname travels with the request, so a later setNickname shows at the next join or
  // create. state_ changes after the message was accepted; otherwise a refused one would leave the
  // client waiting in Joining for an answer.
  if (!send(proto::JoinRoom{std::string(name), nickname_})) return false;
  state_ = State::Joining;
  return true;
}

bool NetworkClient::createRoom(std::string_view name, const RoomOptions& o) {
  if (state_ != State::Ready || !proto::isPrintableName(name) || name.size() > proto::kMaxNameLength) return false;
  if (!send(proto::CreateRoom{std::string(name), nickname_, o.visible, o.open, o.maxPlayers, o.publishUserId}))
    return false;
  state_ = State::Joining;
  return true;
}

bool NetworkClient::leaveRoom(bool becomeInactive) {
  // A leave right after a join request follows it: the room is joined, then left.
  if (state_ != State::InRoom && state_ != State::Joining) return false;
  send(proto::LeaveRoom{becomeInactive});
  if (state_ == State::InRoom) state_ = State::Leaving;
  // In Joining the state stays as it is, since Joined is accepted in no other; the flag then takes
  // that message straight to Leaving. From InRoom the line above has already moved to Leaving, so
  // the flag becomes false.
  leaveAfterJoin_ = state_ == State::Joining;
  return true;
}

bool NetworkClient::inRoom() const { return state_ == State::InRoom || state_ == State::Leaving; }

// After a lost link this is null at once, as state_ is Idle, while room_ and localPlayer last
// until the disconnect is delivered.
const Room* NetworkClient::currentRoom() const { return inRoom() && room_ ? &*room_ : nullptr; }

const Player* NetworkClient::localPlayer() const { return room_ ? room_->player(localActor_) : nullptr; }

void NetworkClient::loadScene(int buildIndex) {
  world_.loadScene(buildIndex);
  // A scene that does not exist never reports its load: nothing to wait for.
  if (!world_.catalog() || !world_.catalog()->scene(buildIndex)) return;
  // From here networkPump delivers nothing until the scene has loaded, so that objects and calls
  // meant for the new scene do not land in the old one. The socket is still read, and room
  // messages pile up in events_.
  holding_ = true;
  holdScene_ = buildIndex;
  holdSceneLoaded_ = false;
}

void NetworkClient::onSceneLoaded(int index) {
  if (holding_ && index == holdScene_) holdSceneLoaded_ = true;
}

void NetworkClient::requestStats(std::function<void(const proto::Stats&)> done) {
  if (state_ == State::Idle || state_ == State::Connecting) return;
  // Answers carry no id and are matched by order, so a callback is queued only when its request
  // was.
  if (send(proto::StatsRequest{})) statsWaiters_.push_back(std::move(done));
}

// ---- listeners -------------------------------------------------------------------------------

void NetworkClient::addListener(NetworkBehaviour& l) {
  for (auto& r : listeners_)
    if (r.get() == &l) return;
  listeners_.emplace_back(&l);
}

void NetworkClient::removeListener(NetworkBehaviour& l) {
  // The entry is emptied rather than erased, because emit may be walking the list by index; the
  // outermost emit sweeps empty entries when it ends.
  for (auto& r : listeners_)
    if (r.get() == &l) r = nullptr;
  if (emitting_ == 0) std::erase_if(listeners_, [](auto& r) { return !r; });
}

template <class F>
void NetworkClient::emit(F&& f) {
  ++emitting_;
  // Listeners added during the callback first hear the next one.
  const std::size_t n = listeners_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A copy, since a callback that adds a listener may reallocate listeners_. An entry removed
    // during the same round reads as null and is skipped.
    Ref<NetworkBehaviour> l = listeners_[i];
    if (NetworkBehaviour* b = l.get()) f(*b);
  }
  if (--emitting_ == 0) std::erase_if(listeners_, [](auto& r) { return !r; });
}

// ---- the frame -------------------------------------------------------------------------------

void NetworkClient::readSocket() {
  arrived_.clear();
  transport_->poll(arrived_);
  // A disconnect closes the link: what follows it in the same batch belongs to no connection.
  for (auto& e : arrived_) translate(e);
  arrived_.clear();
}

void NetworkClient::translate(TransportEvent& e) {
  if (!linkOpen_) return;
  switch (e.kind) {
    case TransportEvent::Kind::Connected: {
      if (state_ != State::Connecting) return;
      linkUp_ = true;
      state_ = State::Handshake;
      std::string version = settings_.gameVersion.empty() ? std::string(Application::gameVersion()) : settings_.gameVersion;
      // Hello has to be the first message on the link. linkUp_ is already set here, without which
      // flush would send nothing.
      out_[proto::kReliableChannel].add(proto::Hello{capUtf8(version, proto::kMaxNameLength), region_});
      flush();
      break;
    }
    case TransportEvent::Kind::Disconnected: {
      // Worked out before closeLink, which resets linkUp_: with no reason given, a link that was
      // up reports kTimedOut and one that was not reports kUnreachable.
      const int cause = causeOf(e.data, linkUp_);
      closeLink(false);
      // The room has gone with the connection: what is held for it is moot.
      state_ = State::Idle;
      inLobby_ = false;
      holding_ = false;
      events_.push_back(Disconnected{cause});
      break;
    }
    case TransportEvent::Kind::Received: {
      if (!linkUp_) return;
      auto messages = proto::decodeDatagram(e.bytes);
      if (!messages) {
        log::error("malformed datagram from the multiplayer service ignored");
        break;
      }
      for (auto& m : *messages) {
        // Sync is only ever the latest state: while room messages are held it is not kept.
        if (holding_ && std::holds_alternative<proto::Sync>(m)) continue;
        events_.push_back(std::move(m));
      }
      break;
    }
  }
}

void NetworkClient::networkPump(World&) {
  readSocket();
  if (holding_ && holdSceneLoaded_) holding_ = false;
  while (!events_.empty() && !holding_) {
    // Taken off the queue before delivery, because a callback may call disconnect, which clears
    // events_. holding_ is tested again for each event, so a callback that loads a scene stops
    // delivery right after its own event.
    Event e = std::move(events_.front());
    events_.pop_front();
    deliver(e);
  }
  if (inRoom()) {
    const double now = world_.time().unscaledTime;
    for (auto& [id, ref] : views_) {
      NetworkView* v = ref.get();
      // Own objects are the source of their state; the copies of other players' objects are moved
      // here once per pump, whether or not new state arrived.
      if (!v || v->isMine() || !v->gameObject().activeInHierarchy()) continue;
      if (auto* s = v->gameObject().getComponent<SyncedComponent>(); s && s->enabled()) s->applySync(now);
    }
  }
}

void NetworkClient::deliver(Event& e) {
  if (auto* d = std::get_if<Disconnected>(&e)) {
    // A connection dropped inside a room reports the disconnect only. Events of a newer
    // connection come after this one, so nothing of it is touched here.
    dropRoom();
    // Requests for stats that were not answered are forgotten without calling back; kept, they
    // would be matched with the answers of the next connection.
    statsWaiters_.clear();
    const int cause = d->cause;
    emit([&](NetworkBehaviour& l) { l.onDisconnected(cause); });
    return;
  }
  handle(std::get<proto::Message>(e));
}

void NetworkClient::handle(proto::Message& msg) {
  using namespace proto;
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Welcome>) {
          if (state_ != State::Handshake) return;
          connectionId_ = m.connectionId;
          state_ = State::Ready;
          emit([](NetworkBehaviour& l) { l.onConnected(); });
        } else if constexpr (std::is_same_v<M, RoomList>) {
          if (!inLobby_) return;
          std::vector<RoomInfo> entries;
          for (auto& r : m.entries) entries.push_back({r.name, r.maxPlayers, r.playerCount});
          emit([&](NetworkBehaviour& l) { l.onRoomListUpdate(entries); });
        } else if constexpr (std::is_same_v<M, Joined>) {
          if (state_ != State::Joining) return;
          // Our view ids are built from the actor number: one outside the service's range would
          // overflow them.
          if (m.actorId < 1 || m.actorId > proto::kMaxActorId) {
            log::error("joined message with an impossible actor number ignored");
            return;
          }
          room_.emplace();
          room_->name_ = m.roomName;
          room_->maxPlayers_ = m.maxPlayers;
          localActor_ = m.actorId;
          // Each player once, with a possible number; the local one always, within the limit.
          auto& players = room_->players_;
          for (auto& p : m.players)
            if (p.actorId >= 1 && p.actorId <= proto::kMaxActorId && !room_->player(p.actorId))
              players.push_back({p.actorId, p.nickname, p.userId, p.actorId == m.actorId});
          // The service's list may leave out the local player, but localPlayer and the sender
          // checks need an entry, so one is made with the nickname on this side.
          if (!room_->player(m.actorId)) players.push_back({m.actorId, nickname_, {}, true});
          const std::size_t limit = std::max<std::size_t>(1, m.maxPlayers);
          // Drops from the end and passes over the local player. With a limit of 2 and players 1,
          // 2 and local 3, index 2 is local and stays, index 1 goes, and the size is then 2. A
          // limit of 0 counts as 1, which leaves the local player alone.
          for (std::size_t i = players.size(); i-- > 0 && players.size() > limit;)
            if (!players[i].isLocal) players.erase(players.begin() + static_cast<std::ptrdiff_t>(i));
          // View numbers start again in each room; 0 is not handed out.
          nextViewNumber_ = 1;
          inLobby_ = false;
          state_ = leaveAfterJoin_ ? State::Leaving : State::InRoom;
          leaveAfterJoin_ = false;
          emit([](NetworkBehaviour& l) { l.onJoinedRoom(); });
        } else if constexpr (std::is_same_v<M, JoinFailed> || std::is_same_v<M, CreateFailed>) {
          if (state_ != State::Joining) return;
          state_ = State::Ready;
          leaveAfterJoin_ = false;
          const int code = static_cast<int>(m.code);
          if constexpr (std::is_same_v<M, JoinFailed>)
            emit([&](NetworkBehaviour& l) { l.onJoinRoomFailed(code, m.message); });
          else
            emit([&](NetworkBehaviour& l) { l.onCreateRoomFailed(code, m.message); });
        } else if constexpr (std::is_same_v<M, Left>) {
          if (state_ != State::Leaving) return;
          dropRoom();
          state_ = State::Ready;
          emit([](NetworkBehaviour& l) { l.onLeftRoom(); });
          // Back on the service outside any room: the lobby can be joined again.
          if (state_ == State::Ready) emit([](NetworkBehaviour& l) { l.onConnected(); });
        } else if constexpr (std::is_same_v<M, PlayerEntered>) {
          // A room never holds more than its limit; a service that says otherwise is not heard.
          if (!room_ || room_->player(m.player.actorId) || m.player.actorId < 1 ||
              m.player.actorId > proto::kMaxActorId || room_->playerCount() >= std::max<int>(1, room_->maxPlayers()))
            return;
          room_->players_.push_back({m.player.actorId, m.player.nickname, m.player.userId, false});
          // A copy for the listeners, as a callback that disconnects destroys the room and its
          // player list.
          const Player p = room_->players_.back();
          emit([&](NetworkBehaviour& l) { l.onPlayerEntered(p); });
        } else if constexpr (std::is_same_v<M, PlayerLeft>) {
          if (!room_) return;
          const Player* found = room_->player(m.actorId);
          if (!found || found->isLocal) return;
          // Copied because found points into the list that is about to lose this entry. The
          // objects go before the callback, so listeners see the room without the player and
          // without what they owned.
          const Player p = *found;
          destroyObjectsOf(p.actorId);
          std::erase_if(room_->players_, [&](const Player& q) { return q.actorId == p.actorId; });
          emit([&](NetworkBehaviour& l) { l.onPlayerLeft(p); });
        } else if constexpr (std::is_same_v<M, Instantiate>) {
          onInstantiated(m);
        } else if constexpr (std::is_same_v<M, Call>) {
          onCall(m);
        } else if constexpr (std::is_same_v<M, Sync>) {
          NetworkView* v = findView(m.viewId);
          // The owner's state is the true one, so sync for an own view is ignored.
          if (!v || v->isMine()) return;
          if (auto* s = v->gameObject().getComponent<SyncedComponent>()) s->readSync(m.data, world_.time().unscaledTime);
        } else if constexpr (std::is_same_v<M, Refused>) {
          log::warning("the multiplayer service refused an event: " + log::escape(m.message));
        } else if constexpr (std::is_same_v<M, Stats>) {
          if (statsWaiters_.empty()) return;
          // Removed from the queue before it runs, so that the callback can request stats again.
          auto done = std::move(statsWaiters_.front());
          statsWaiters_.pop_front();
          if (done) done(m);
        }
        // Anything else is a client's message: a service never sends it, so it is ignored.
      },
      msg);
}

// ---- objects, views, calls -------------------------------------------------------------------

NetworkView* NetworkClient::findView(int viewId) const {
  auto it = views_.find(viewId);
  if (it == views_.end()) return nullptr;
  NetworkView* v = it->second.get();
  // An object being destroyed counts as gone, so calls and sync that arrive late do not reach it.
  return v && !v->gameObject().destroying() ? v : nullptr;
}

void NetworkClient::registerView(NetworkView& view) {
  if (view.viewId_ <= 0) return;
  auto& slot = views_[view.viewId_];
  if (slot && slot.get() != &view) log::warning("two network views share the id " + std::to_string(view.viewId_));
  // On a shared id the later view wins. unregisterView therefore checks that the slot is its own,
  // or the loser's end would remove the winner.
  slot = Ref<NetworkView>(&view);
}

void NetworkClient::unregisterView(NetworkView& view) {
  auto it = views_.find(view.viewId_);
  if (it != views_.end() && it->second.get() == &view) views_.erase(it);
}

GameObject* NetworkClient::instantiate(std::string_view templateName, Vec3 position, Quat rotation, int group) {
  if (state_ != State::InRoom) {
    log::error("network instantiation outside a room");
    return nullptr;
  }
  // Created inactive, so that ids and owners are in place before the object comes alive in
  // setActive below.
  GameObject* root = world_.instantiate(templateName, position, rotation, nullptr, false);
  if (!root) return nullptr;
  auto views = root->getComponentsInChildren<NetworkView>(true);
  if (views.size() > proto::kMaxViewsPerObject ||
      nextViewNumber_ + static_cast<int>(views.size()) >= proto::kViewIdsPerPlayer) {
    log::error("too many network views for '" + std::string(templateName) + "'");
    world_.destroy(*root);
    return nullptr;
  }
  proto::Instantiate msg{0, std::string(templateName), {position.x, position.y, position.z},
                         {rotation.x, rotation.y, rotation.z, rotation.w}, static_cast<std::uint8_t>(group), {}};
  for (NetworkView* v : views) {
    // Each actor has a block of kViewIdsPerPlayer ids, so clients can number their objects without
    // asking the service. For actor 3 the first id is 3 * kViewIdsPerPlayer + 1; the size check
    // above keeps the number from running into actor 4's block.
    v->viewId_ = localActor_ * proto::kViewIdsPerPlayer + nextViewNumber_++;
    v->owner_ = localActor_;
    registerView(*v);
    msg.viewIds.push_back(v->viewId_);
  }
  objectsByActor_[localActor_].emplace_back(root);
  // Announced before its creation hooks run, so that the calls they send follow the object.
  if (!send(msg)) log::error("network instantiation of '" + std::string(templateName) + "' could not be sent");
  root->setActive(true);
  return root;
}

void NetworkClient::onInstantiated(const proto::Instantiate& m) {
  // The sender has to be in the room, and the local player's own objects already exist from
  // instantiate.
  if (!room_ || !room_->player(m.sender) || m.sender == localActor_) return;
  if (!proto::instantiationIdsValid(m.viewIds, m.sender, [&](std::int32_t id) { return findView(id) != nullptr; })) {
    log::error("instantiation of '" + log::escape(m.templateName) + "' with view ids not its sender's ignored");
    return;
  }
  const Vec3 p{m.position.x, m.position.y, m.position.z};
  const Quat q = normalized(Quat{m.rotation.x, m.rotation.y, m.rotation.z, m.rotation.w});
  GameObject* root = world_.instantiate(m.templateName, p, q, nullptr, false);
  if (!root) return;
  auto views = root->getComponentsInChildren<NetworkView>(true);
  // Ids are paired with views by position, so a template with another number of views cannot be
  // matched. The object is still inactive and without ids when it is destroyed.
  if (views.size() != m.viewIds.size()) {
    log::error("instantiation of '" + log::escape(m.templateName) + "' does not match the template's views");
    world_.destroy(*root);
    return;
  }
  // The sender listed its ids in the order getComponentsInChildren gave, and the same call gives
  // the views here, so id i belongs to view i.
  for (std::size_t i = 0; i < views.size(); ++i) {
    views[i]->viewId_ = m.viewIds[i];
    views[i]->owner_ = m.sender;
    registerView(*views[i]);
  }
  objectsByActor_[m.sender].emplace_back(root);
  root->setActive(true);
}

void NetworkClient::destroyObjectsOf(int actor) {
  auto it = objectsByActor_.find(actor);
  if (it == objectsByActor_.end()) return;
  for (auto& ref : it->second)
    if (GameObject* o = ref.get()) world_.destroy(*o);
  objectsByActor_.erase(it);
  // Views of the actor are removed by owner here at once, along with entries whose view is already
  // gone.
  std::erase_if(views_, [&](auto& kv) { return !kv.second || kv.second->owner_ == actor; });
}

void NetworkClient::dropRoom() {
  if (!room_) return;
  // The actors are copied first because destroyObjectsOf erases from the map being walked.
  std::vector<int> actors;
  for (auto& [actor, objs] : objectsByActor_) actors.push_back(actor);
  for (int a : actors) destroyObjectsOf(a);
  // Scene views belong to the scene and not to a player, so they stay registered for the next
  // room.
  std::erase_if(views_, [](auto& kv) { return !kv.second || !kv.second->isSceneView(); });
  room_.reset();
  localActor_ = 0;
  callSenderActor_ = 0;
}

bool NetworkClient::call(NetworkView& view, std::string_view method, CallTarget target, std::vector<Value> args) {
  if (!inRoom() || view.viewId_ <= 0 || static_cast<std::uint8_t>(target) >= proto::kCallTargetCount) return false;
  // The service cuts off a client that sends a non-finite float, so such a call never leaves.
  for (const Value& a : args)
    if (const float* f = std::get_if<float>(&a); f && !std::isfinite(*f)) {
      log::error("remote call '" + log::escape(method) + "' carries a non-finite number; not sent");
      return false;
    }
  proto::Call msg{0, view.viewId_, std::string(method), target, {}};
  msg.args.assign(args.begin(), args.end());
  if (!send(msg)) {
    log::error("remote call '" + log::escape(method) + "' breaks the message limits; not sent");
    return false;
  }
  // For these targets the sender does not wait for the service: the call runs here at once, after
  // it was queued. Targets that echo to the sender run when they come back through onCall.
  if (target == CallTarget::All || target == CallTarget::AllBuffered) runCall(view, msg.method, args, localActor_);
  return true;
}

bool NetworkClient::removeBufferedCalls(NetworkView& view, std::string_view method) {
  // Only the owner may clear a view's buffer (anyone for a scene view); the service would cut
  // off a client that tried otherwise.
  if (!inRoom() || view.viewId_ <= 0 || (!view.isSceneView() && !view.isMine())) return false;
  return send(proto::RemoveCalls{view.viewId_, std::string(method)});
}

const Player* NetworkClient::callSender() const {
  return callSenderActor_ != 0 && room_ ? room_->player(callSenderActor_) : nullptr;
}

void NetworkClient::onCall(const proto::Call& m) {
  // Calls come from members of the room. The sender ran a call for everyone at once, and one for
  // the others is not its own: only the sets relayed back to the sender reach it again.
  if (!room_ || !room_->player(m.sender)) return;
  if (m.sender == localActor_ && !proto::echoesToSender(m.target)) return;
  NetworkView* v = findView(m.viewId);
  if (!v) return;  // its object has gone, or never came
  std::vector<Value> args(m.args.begin(), m.args.end());
  runCall(*v, m.method, args, m.sender);
}

void NetworkClient::runCall(NetworkView& view, const std::string& method, std::span<const Value> args, int sender) {
  // Every component of the view's own object with a remote-callable method of that name and
  // parameter list, enabled or not; an owner-only one only for its owner's calls.
  std::vector<std::pair<Ref<Component>, const MethodInfo*>> targets;
  // Targets are gathered before any is called, as a method may add or remove components. The
  // references let the loop below skip a component that an earlier call destroyed.
  for (auto& c : view.gameObject().components()) {
    const MethodTable* table = c->methods();
    if (!table) continue;
    const MethodInfo* info = table->find(method, args, kRemote);
    if (!info) continue;
    if ((info->flags & kOwnerOnly) && (view.owner_ == 0 || sender != view.owner_)) continue;
    targets.emplace_back(Ref<Component>(c.get()), info);
  }
  // Saved and put back because a remote method may itself make a call that runs at once; without
  // this, callSender would be wrong for the rest of the outer method.
  const int previous = callSenderActor_;
  callSenderActor_ = sender;
  for (auto& [ref, info] : targets)
    if (Component* c = ref.get()) info->call(*c, args);
  callSenderActor_ = previous;
}

// ---- sending ---------------------------------------------------------------------------------

bool NetworkClient::send(const proto::Message& m, int channel) {
  // False means that the message was not queued: the link is down, or the batch would not take it.
  // True says nothing about its arrival.
  if (!linkUp_) return false;
  return out_[channel].add(m);
}

void NetworkClient::flush() {
  // One datagram per channel for what the frame queued (more only beyond proto::kBatchLimit);
  // acknowledgements and pings go out as the socket is read.
  if (!linkUp_) return;
  bool sent = false;
  for (int ch = 0; ch < proto::kChannelCount; ++ch) {
    if (out_[ch].empty()) continue;
    for (auto& d : out_[ch].take()) {
      transport_->send(ch, d);
      sent = true;
    }
  }
  if (sent) transport_->flush();
}

void NetworkClient::networkSend(World&) {
  // Sync stops as soon as a leave is requested, while the flush below runs in any state so that
  // the leave itself goes out.
  if (state_ == State::InRoom) {
    const double now = world_.time().unscaledTime;
    std::vector<std::uint8_t> data;
    for (auto& [id, ref] : views_) {
      NetworkView* v = ref.get();
      if (!v || !v->isMine() || !v->gameObject().activeInHierarchy()) continue;
      auto* s = v->gameObject().getComponent<SyncedComponent>();
      if (!s || !s->enabled() || now < s->nextSend_) continue;
      // The clamp also keeps a rate of 0 from dividing by zero; periods run from 1/60 s to 2 s.
      const double period = 1.0 / std::clamp<double>(s->sendRate, 0.5, 60);
      // One period on; after a gap (the first send, a stall) one period from now, not at once.
      s->nextSend_ += period;
      // At a rate of 10, with nextSend_ at 5.0, a send at 5.03 sets it to 5.1, so late frames do
      // not lower the rate. A send at 5.25 would also give 5.1, which has passed, so it becomes
      // 5.35 and the missed sends are not made up.
      if (s->nextSend_ <= now) s->nextSend_ = now + period;
      data.clear();
      s->writeSync(data);
      // A component that writes nothing costs no message, yet its next turn is still one period
      // away.
      if (!data.empty()) send(proto::Sync{id, data}, proto::kSyncChannel);
    }
  }
  flush();
}

// ---- keep-alive and waiting ------------------------------------------------------------------

void NetworkClient::setKeepAliveInBackground(float seconds) {
  // A NaN or infinite value turns the keep-alive off, as does a negative one.
  keepAliveSeconds_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  transport_->keepAliveInBackground(keepAliveSeconds_);
}

void NetworkClient::waitForTraffic(int ms) { engine::waitForTraffic(std::chrono::milliseconds(ms)); }

void NetworkClient::waitForTraffic(std::span<NetworkClient* const> clients, std::chrono::microseconds wait,
                                   std::vector<char>& ready) {
  std::vector<const TrafficSource*> sources;
  sources.reserve(clients.size());
  // One source per client and in the same order, so positions in both lists agree. The pointers
  // are borrowed, and the clients have to outlive the wait.
  for (NetworkClient* c : clients) sources.push_back(c->transport_.get());
  engine::waitForTraffic(sources, wait, ready);
}

}  // namespace engine::net
