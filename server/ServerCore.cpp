/*
 * Keeps the rooms, lobbies and connections of the service in memory and decides what each client
 * message does, without touching a socket. The host reports arrivals through connected, received
 * and disconnected, and calls tick to enforce deadlines. Each datagram is decoded and
 * rate-checked, and its messages go through handle to one handler each. Handlers change the room
 * and queue encoded frames on the connections concerned; nothing queued reaches the transport
 * until flush. A client that breaks a rule is cut off by violation, but its record stays until
 * disconnected is called for it.
 */
#include "server/ServerCore.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace server {

using namespace engine::net::proto;

// The joined message lists every player of the room; it must fit one message even for the
// largest room with the longest nicknames and published user ids (a connection id's digits).
static_assert(1 + (1 + kMaxNameLength) + 1 + 4 + 2 + 255 * (4 + (1 + kMaxNicknameLength) + (1 + 10)) <= kMaxMessage);

// A room exists only while it has members: onCreate puts the creator in at once and leaveRoom
// destroys the room with its last member. The cache keeps encoded frames in arrival order, to be
// replayed to later joiners.
struct ServerCore::Room {
  struct Member {
    // Not owned. leaveRoom takes the entry out before the connection's record is destroyed.
    Conn* conn;
    std::int32_t actor;
    std::string nickname;
  };
  struct Cached {
    std::int32_t sender;
    std::int32_t viewId;  // 0 for an instantiation
    std::string method;
    std::vector<std::uint8_t> frame;
  };
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool visible = true;
  bool open = true;
  bool publishUserId = false;
  std::vector<Member> members;
  // Only ever counts up, so an actor number is not given twice in one room. Views, cache entries
  // and shares are keyed by it, and a newcomer must not inherit those of someone who left.
  std::int32_t nextActor = 1;
  std::vector<Cached> cache;
  // The sum of the frame sizes in the cache, kept by cacheEvent and forget.
  std::size_t cacheBytes = 0;
  // What each sender holds of the cache, so that one member cannot fill it for everyone.
  struct Share {
    std::size_t events = 0, bytes = 0;
  };
  std::unordered_map<std::int32_t, Share> shares;

  // Takes an event out of the totals but not out of the cache. Whoever erases a cached event must
  // call this exactly once for it, or the room's limits drift. A sender's share goes with its last
  // event: with two events held, the first call leaves one and the second erases the entry.
  void forget(const Cached& e) {
    cacheBytes -= e.frame.size();
    auto it = shares.find(e.sender);
    if (it == shares.end()) return;
    it->second.events -= 1;
    it->second.bytes -= e.frame.size();
    if (it->second.events == 0) shares.erase(it);
  }
  std::unordered_map<std::int32_t, std::int32_t> views;  // view id -> owning actor
};

// The rooms and lobby of one pair of region token and game version. Clients of different pairs
// never see each other's rooms.
struct ServerCore::Region {
  std::string token;
  std::string version;
  // Rooms are held by pointer, so the Room* kept in a connection stays valid while other rooms
  // come and go.
  std::map<std::string, std::unique_ptr<Room>, std::less<>> rooms;
  std::vector<Conn*> lobby;
  std::size_t users = 0;  // connections that said hello to it; the region goes with the last
};

// What is known of one connection, from its acceptance until disconnected. The lobby, the member
// lists and due_ hold plain pointers to it, so all of them must be cleared before it is destroyed.
struct ServerCore::Conn {
  ConnId id = 0;
  std::string address;
  bool hello = false;
  bool dead = false;  // cut off; waiting for the host to report the disconnect
  // Empty until hello, when regionOf finds no region for it. It stays set after a cut-off, so that
  // disconnected can still count the user out.
  std::string regionKey;
  bool inLobby = false;
  // Owned by the region. Null outside a room, when actor is 0 as well.
  Room* room = nullptr;
  std::int32_t actor = 0;
  double tokens = 0;
  // Negative until the first datagram, which then starts the clock without adding tokens to the
  // full burst.
  double lastRefill = -1;
  double helloDeadline = 0;  // closed if it has not said hello by then
  DatagramBuilder out[kChannelCount];
  bool due = false;  // listed in due_
};

ServerCore::ServerCore(const ServerOptions& options, Transport& transport, LogSink log)
    : options_(options), transport_(transport), log_(std::move(log)) {}

ServerCore::~ServerCore() = default;

void ServerCore::log(std::string_view line) const {
  if (log_) log_(line);
}

// A refused connection leaves no record, so later calls with its id do nothing. Cut-off
// connections count towards the user limit until their disconnect is reported.
DisconnectReason ServerCore::connected(ConnId id, std::uint32_t connectData, std::string_view address, double now) {
  if (connectData != kProtocolVersion) {
    log("refused " + std::string(address) + ": other protocol");
    return DisconnectReason::ProtocolVersion;
  }
  // A negative maxUsers cast straight to size_t would be a huge limit; here -1 becomes 0 and
  // everyone is refused.
  if (conns_.size() >= static_cast<std::size_t>(std::max(0, options_.maxUsers))) {
    log("refused " + std::string(address) + ": user limit");
    return DisconnectReason::UserLimit;
  }
  auto c = std::make_unique<Conn>();
  c->id = id;
  c->address = address;
  c->tokens = options_.limits.messageBurst;
  c->helloDeadline = now + options_.limits.helloSeconds;
  helloDeadlines_.push({c->helloDeadline, id});
  conns_[id] = std::move(c);
  log("connect " + std::to_string(id) + " from " + std::string(address));
  return DisconnectReason::None;
}

// Leaves the room first, because leaveRoom needs the region, and only then counts the user out,
// which may destroy the region. Removal from due_ keeps flush from reading a destroyed record.
// Unknown ids are ignored.
void ServerCore::disconnected(ConnId id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn& c = *it->second;
  if (!c.dead) leaveRoom(c);
  if (Region* r = regionOf(c)) {
    std::erase(r->lobby, &c);
    // Any client can name a game version of its own: regions must not outlive their users.
    if (--r->users == 0) regions_.erase(c.regionKey);
  }
  if (c.due) std::erase(due_, &c);
  log("disconnect " + std::to_string(id));
  conns_.erase(it);
}

bool ServerCore::greeted(ConnId id) const {
  auto it = conns_.find(id);
  return it != conns_.end() && it->second->hello;
}

ServerCore::Region* ServerCore::regionOf(const Conn& c) {
  auto it = regions_.find(c.regionKey);
  return it == regions_.end() ? nullptr : it->second.get();
}

// Checks run per message, so those ahead of a bad one have already taken effect when the
// connection is cut off, and the rest of the datagram is dropped.
void ServerCore::received(ConnId id, int channel, std::span<const std::uint8_t> datagram, double now) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second->dead) return;
  Conn& c = *it->second;
  if (channel < 0 || channel >= kChannelCount) return violation(c, "unknown channel");
  auto messages = decodeDatagram(datagram);
  if (!messages) return violation(c, "malformed datagram");
  const Limits& lim = options_.limits;
  if (c.lastRefill < 0) c.lastRefill = now;
  // Token bucket: idle time earns tokens up to the burst, and a clock that steps back earns none.
  // At 20 messages per second and a burst of 40, a client with 5 tokens has 15 after half a
  // second, and never more than 40.
  c.tokens = std::min(lim.messageBurst, c.tokens + std::max(0.0, now - c.lastRefill) * lim.messagesPerSecond);
  c.lastRefill = now;
  for (const Message& m : *messages) {
    ++messagesIn_;
    if (c.tokens < 1) return violation(c, "message rate");
    c.tokens -= 1;
    if (!isClientMessage(m)) return violation(c, "server message from a client");
    // Sync may come on either channel; everything else needs the reliable one.
    if (channel != kReliableChannel && !std::holds_alternative<Sync>(m))
      return violation(c, "room message on the sync channel");
    handle(c, m);
    // A handler may have cut the connection off, and nothing further from it may be acted on.
    if (c.dead) return;
  }
}

void ServerCore::handle(Conn& c, const Message& m) {
  // Answered before the hello check, so a client can ask for the figures without joining a region.
  // The request still costs a token.
  if (std::holds_alternative<StatsRequest>(m)) return queue(c, stats());
  if (auto* h = std::get_if<Hello>(&m)) return onHello(c, *h);
  // From here on the connection has a region, which is why the handlers dereference regionOf
  // without a check.
  if (!c.hello) return violation(c, "message before hello");
  std::visit(
      [&](const auto& msg) {
        using M = std::decay_t<decltype(msg)>;
        if constexpr (std::is_same_v<M, JoinLobby>) onJoinLobby(c);
        else if constexpr (std::is_same_v<M, CreateRoom>) onCreate(c, msg);
        else if constexpr (std::is_same_v<M, JoinRoom>) onJoin(c, msg);
        else if constexpr (std::is_same_v<M, LeaveRoom>) onLeave(c);
        else if constexpr (std::is_same_v<M, Instantiate>) onInstantiate(c, msg);
        else if constexpr (std::is_same_v<M, Call>) onCall(c, msg);
        else if constexpr (std::is_same_v<M, RemoveCalls>) onRemoveCalls(c, msg);
        else if constexpr (std::is_same_v<M, Sync>) onSync(c, msg);
      },
      m);
}

void ServerCore::onHello(Conn& c, const Hello& m) {
  if (c.hello) return violation(c, "second hello");
  if (!isRegion(m.region) || !isPrintableName(m.gameVersion)) return violation(c, "bad region or version");
  c.hello = true;
  // The region "eu" with version "1" gives "eu", a newline and "1". The first user of a pair
  // creates its region.
  c.regionKey = m.region + '\n' + m.gameVersion;
  auto& region = regions_[c.regionKey];
  if (!region) {
    region = std::make_unique<Region>();
    region->token = m.region;
    region->version = m.gameVersion;
  }
  ++region->users;
  queue(c, Welcome{c.id});
}

void ServerCore::onJoinLobby(Conn& c) {
  if (c.room || c.inLobby) return;
  Region& region = *regionOf(c);
  c.inLobby = true;
  region.lobby.push_back(&c);
  RoomList list;
  for (auto& [name, room] : region.rooms)
    if (room->visible) list.entries.push_back({name, room->maxPlayers, static_cast<std::int32_t>(room->members.size())});
  // Large regions go out in several lists.
  RoomList part;
  // Sends a list whenever 64 entries are gathered, then the remainder: 130 visible rooms go out as
  // 64, 64 and 2, and 128 as two lists. With no visible room one empty list is still sent, so the
  // client always gets an answer.
  for (auto& e : list.entries) {
    part.entries.push_back(std::move(e));
    if (part.entries.size() == 64) {
      queue(c, part);
      part.entries.clear();
    }
  }
  if (!part.entries.empty() || list.entries.empty()) queue(c, part);
}

namespace {
bool validNickname(std::string_view n) { return n.empty() || isPrintableName(n); }
}  // namespace

void ServerCore::onCreate(Conn& c, const CreateRoom& m) {
  auto fail = [&](ErrorCode code, std::string text) { queue(c, CreateFailed{code, std::move(text)}); };
  if (c.room) return fail(ErrorCode::InvalidOperation, "already in a room");
  if (!isPrintableName(m.name) || !validNickname(m.nickname)) return fail(ErrorCode::InvalidName, "name refused");
  // Zero is also what announceRoom sends as the limit of a removed room, so no live room may have
  // it.
  if (m.maxPlayers == 0) return fail(ErrorCode::InvalidOptions, "a room needs a player limit");
  Region& region = *regionOf(c);
  if (region.rooms.contains(m.name)) return fail(ErrorCode::RoomExists, "a room of that name exists");
  if (region.rooms.size() >= options_.limits.maxRoomsPerRegion) return fail(ErrorCode::RoomLimit, "too many rooms");
  auto room = std::make_unique<Room>();
  room->name = m.name;
  room->maxPlayers = m.maxPlayers;
  room->visible = m.visible;
  room->open = m.open;
  room->publishUserId = m.publishUserId;
  Room& r = *room;
  region.rooms[m.name] = std::move(room);
  ++roomCount_;
  log("room '" + m.name + "' created in " + region.token + " by " + std::to_string(c.id));
  enterRoom(c, r, m.nickname);
}

void ServerCore::onJoin(Conn& c, const JoinRoom& m) {
  auto fail = [&](ErrorCode code, std::string text) { queue(c, JoinFailed{code, std::move(text)}); };
  if (c.room) return fail(ErrorCode::InvalidOperation, "already in a room");
  if (!validNickname(m.nickname)) return fail(ErrorCode::InvalidName, "nickname refused");
  Region& region = *regionOf(c);
  auto it = region.rooms.find(m.name);
  if (it == region.rooms.end()) return fail(ErrorCode::RoomDoesNotExist, "no such room");
  Room& r = *it->second;
  if (!r.open) return fail(ErrorCode::RoomClosed, "the room is closed");
  // The second test closes a room whose actor numbers have run out, even if it has free places,
  // since numbers are not reused.
  if (r.members.size() >= r.maxPlayers || r.nextActor > kMaxActorId) return fail(ErrorCode::RoomFull, "the room is full");
  enterRoom(c, r, m.nickname);
}

// Callers have checked that the connection is in no room and that the room has a place. The joiner
// leaves the lobby first, so it does not get the lobby's notice of its own arrival, and is added
// to the members before the joined message is built, so it finds itself in the list.
void ServerCore::enterRoom(Conn& c, Room& room, const std::string& nickname) {
  Region& region = *regionOf(c);
  if (c.inLobby) {
    c.inLobby = false;
    std::erase(region.lobby, &c);
  }
  c.room = &room;
  c.actor = room.nextActor++;
  room.members.push_back({&c, c.actor, nickname});
  auto info = [&](const Room::Member& m) {
    return PlayerInfo{m.actor, m.nickname, room.publishUserId ? std::to_string(m.conn->id) : std::string()};
  };
  Joined joined{room.name, room.maxPlayers, c.actor, {}};
  for (auto& m : room.members) joined.players.push_back(info(m));
  queue(c, joined);
  // The cache reaches the joiner before anything live.
  for (auto& e : room.cache) queue(c, kReliableChannel, e.frame);
  const auto entered = encode(PlayerEntered{info(room.members.back())});
  for (auto& m : room.members)
    if (m.conn != &c) queue(*m.conn, kReliableChannel, entered);
  announceRoom(region, room, false);
}

void ServerCore::onLeave(Conn& c) {
  if (!c.room) return;
  leaveRoom(c);
  queue(c, Left{});
}

// Shared by leaving, cut-off and disconnect; does nothing outside a room. The leaver is taken out
// of the members first, so the notice goes only to those who stay.
void ServerCore::leaveRoom(Conn& c) {
  Room* room = c.room;
  if (!room) return;
  const std::int32_t actor = c.actor;
  std::erase_if(room->members, [&](const Room::Member& m) { return m.conn == &c; });
  // Calls that others buffered on the leaver's views go too, since later joiners will not get the
  // instantiation they refer to. If actor 2 leaves, a call from actor 3 on a view of actor 2 is
  // dropped.
  auto ownedByLeaver = [&](std::int32_t viewId) { return viewId != 0 && ownerOfViewId(viewId) == actor; };
  std::erase_if(room->cache, [&](const Room::Cached& e) {
    const bool drop = e.sender == actor || ownedByLeaver(e.viewId);
    if (drop) room->forget(e);
    return drop;
  });
  std::erase_if(room->views, [&](const auto& kv) { return kv.second == actor; });
  c.room = nullptr;
  c.actor = 0;
  Region& region = *regionOf(c);
  if (room->members.empty()) {
    log("room '" + room->name + "' removed from " + region.token);
    // Announced before the erase, because the room's name and visibility are read from it. The
    // room pointer is dangling after the erase.
    announceRoom(region, *room, true);
    const std::string name = room->name;  // the key must outlive the room it names
    region.rooms.erase(name);
    --roomCount_;
    return;
  }
  const auto left = encode(PlayerLeft{actor});
  for (auto& m : room->members) queue(*m.conn, kReliableChannel, left);
  announceRoom(region, *room, false);
}

// Tells the lobby of one changed room as a list with a single entry. A removed room goes out with
// limit 0 and no players. Hidden rooms are never announced.
void ServerCore::announceRoom(Region& region, const Room& room, bool removed) {
  if (!room.visible || region.lobby.empty()) return;
  RoomEntry e{room.name, removed ? std::uint8_t{0} : room.maxPlayers,
              removed ? 0 : static_cast<std::int32_t>(room.members.size())};
  const auto frame = encode(RoomList{{e}});
  for (Conn* c : region.lobby) queue(*c, kReliableChannel, frame);
}

// Stores a frame for later joiners, or tells the sender the cache is full and returns false. The
// callers then drop the event entirely, so that present members never see something later ones
// would miss.
bool ServerCore::cacheEvent(Room& room, Conn& sender, std::int32_t viewId, std::string method,
                            std::vector<std::uint8_t> frame) {
  const Limits& lim = options_.limits;
  // Each member may fill its part of the room's cache (never less than the floor), so a member
  // that buffers without end stops itself, not the joins and spawns of everyone else.
  const std::size_t players = std::max<std::size_t>(room.maxPlayers, 1);
  // With 64 events for the room and 4 places, each member may hold 16, or the floor if that is
  // higher. Floors can add up to more than the room's total, so the total is checked as well.
  const std::size_t shareEvents = std::max(lim.maxCacheEvents / players, lim.minCacheShareEvents);
  const std::size_t shareBytes = std::max(lim.maxCacheBytes / players, lim.minCacheShareBytes);
  Room::Share& share = room.shares[sender.actor];
  if (room.cache.size() >= lim.maxCacheEvents || room.cacheBytes + frame.size() > lim.maxCacheBytes ||
      share.events >= shareEvents || share.bytes + frame.size() > shareBytes) {
    // The lookup above may have just created this entry; without the erase, refused senders would
    // leave empty shares behind.
    if (share.events == 0) room.shares.erase(sender.actor);
    queue(sender, Refused{ErrorCode::CacheFull, "the room's event cache is full"});
    return false;
  }
  room.cacheBytes += frame.size();
  share.events += 1;
  share.bytes += frame.size();
  room.cache.push_back({sender.actor, viewId, std::move(method), std::move(frame)});
  return true;
}

// Takes the message by value to overwrite its sender, so a client cannot speak for another actor.
// The views are recorded only once the event is cached, so a refused instantiation leaves no ids
// taken.
void ServerCore::onInstantiate(Conn& c, Instantiate m) {
  if (!c.room) return;
  Room& room = *c.room;
  if (!isPrintableName(m.templateName)) return violation(c, "bad template name");
  if (!instantiationIdsValid(m.viewIds, c.actor, [&](std::int32_t id) { return room.views.contains(id); }))
    return violation(c, "view id not the sender's to give");
  m.sender = c.actor;
  auto frame = encode(m);
  if (!cacheEvent(room, c, 0, {}, frame)) return;
  for (std::int32_t id : m.viewIds) room.views[id] = c.actor;
  for (auto& member : room.members)
    if (member.conn != &c) queue(*member.conn, kReliableChannel, frame);
}

// Any member may call on any view in the room, unlike onSync, which demands ownership. A buffered
// call is cached before it is sent, and reaches nobody if the cache refuses it.
void ServerCore::onCall(Conn& c, Call m) {
  if (!c.room) return;
  Room& room = *c.room;
  if (!isPrintableName(m.method)) return violation(c, "bad method name");
  if (!isSceneViewId(m.viewId) && !room.views.contains(m.viewId)) return;  // its object has gone; nothing to run it
  m.sender = c.actor;
  auto frame = encode(m);
  if (isBuffered(m.target) && !cacheEvent(room, c, m.viewId, m.method, frame)) return;
  const bool echo = echoesToSender(m.target);
  for (auto& member : room.members)
    if (echo || member.conn != &c) queue(*member.conn, kReliableChannel, frame);
}

void ServerCore::onRemoveCalls(Conn& c, const RemoveCalls& m) {
  if (!c.room) return;
  Room& room = *c.room;
  if (!isSceneViewId(m.viewId)) {
    auto it = room.views.find(m.viewId);
    if (it == room.views.end()) return;
    if (it->second != c.actor) return violation(c, "removing calls of another player's view");
  }
  // An empty method name matches every cached call of the view. On a scene view any member may do
  // this, and calls from all senders go.
  std::erase_if(room.cache, [&](const Room::Cached& e) {
    const bool drop = e.viewId == m.viewId && (m.method.empty() || e.method == m.method);
    if (drop) room.forget(e);
    return drop;
  });
}

// Passed on at once and never cached, so a joiner sees a view's state only from the next sync. It
// leaves on the sync channel even if it came on the reliable one.
void ServerCore::onSync(Conn& c, const Sync& m) {
  if (!c.room) return;
  Room& room = *c.room;
  auto it = room.views.find(m.viewId);
  if (it == room.views.end()) return;
  if (it->second != c.actor) return violation(c, "sync of another player's view");
  const auto frame = encode(m);
  for (auto& member : room.members)
    if (member.conn != &c) queue(*member.conn, kSyncChannel, frame);
}

// Callers must return straight after this: the room pointer is null and the room itself may be
// gone. The record survives, so the reference to the connection stays valid.
void ServerCore::violation(Conn& c, std::string_view why) {
  log("cut off " + std::to_string(c.id) + " (" + c.address + "): " + std::string(why));
  leaveRoom(c);
  if (Region* r = regionOf(c)) std::erase(r->lobby, &c);
  c.inLobby = false;
  c.dead = true;
  // Discards output not yet flushed. The connection may still be listed in due_, where flush finds
  // its channels empty and sends nothing.
  for (auto& b : c.out) b.take();
  transport_.disconnect(c.id, DisconnectReason::RuleBroken);
}

void ServerCore::cutOff(ConnId id, std::string_view why) {
  auto it = conns_.find(id);
  if (it != conns_.end() && !it->second->dead) violation(*it->second, why);
}

// Deadlines are not withdrawn when a client says hello or goes; stale ones are dropped here as
// they come up. The loop stops at the first that has not passed, so it relies on the earliest
// being on top.
void ServerCore::tick(double now) {
  while (!helloDeadlines_.empty() && helloDeadlines_.top().first < now) {
    const ConnId id = helloDeadlines_.top().second;
    helloDeadlines_.pop();
    // The id may have gone, or come back as a newer connection with its own deadline.
    auto it = conns_.find(id);
    if (it == conns_.end()) continue;
    Conn& c = *it->second;
    if (!c.hello && !c.dead && c.helloDeadline < now) violation(c, "no hello in time");
  }
}

// Adds a frame to the channel's pending datagrams and lists the connection for flush, once however
// many frames it gets. The counter goes up per recipient, so a frame for three members counts as
// three.
void ServerCore::queue(Conn& c, int channel, std::span<const std::uint8_t> frame) {
  if (c.dead) return;
  c.out[channel].add(frame);
  if (!c.due) {
    c.due = true;
    due_.push_back(&c);
  }
  ++messagesOut_;
}

void ServerCore::queue(Conn& c, const Message& m) { queue(c, kReliableChannel, encode(m)); }

void ServerCore::flush() {
  // The transport may not call back into the core, so the list stays as it is while it is read.
  for (Conn* c : due_) {
    c->due = false;
    for (int ch = 0; ch < kChannelCount; ++ch) {
      if (c->out[ch].empty()) continue;
      for (auto& d : c->out[ch].take()) transport_.send(c->id, ch, std::move(d));
    }
  }
  due_.clear();
}

Stats ServerCore::stats() const {
  Stats s;
  s.users = static_cast<std::uint32_t>(conns_.size());
  s.rooms = static_cast<std::uint32_t>(roomCount_);
  s.messagesIn = messagesIn_;
  s.messagesOut = messagesOut_;
  rusage ru{};
  // Covers the whole process, so a server embedded in another program reports that program's CPU
  // time too. The cast comes before the multiplication to keep it in 64 bits; 2 s and 500000 µs
  // give 2500000.
  if (getrusage(RUSAGE_SELF, &ru) == 0) {
    s.cpuUserMicros = static_cast<std::uint64_t>(ru.ru_utime.tv_sec) * 1000000u + static_cast<std::uint64_t>(ru.ru_utime.tv_usec);
    s.cpuSystemMicros = static_cast<std::uint64_t>(ru.ru_stime.tv_sec) * 1000000u + static_cast<std::uint64_t>(ru.ru_stime.tv_usec);
  }
  return s;
}

// ---- fuzzing ---------------------------------------------------------------------------------

namespace {
// Drops everything. A connection that is cut off therefore stays dead until the input reconnects
// it.
class NullTransport : public Transport {
 public:
  void send(ConnId, int, std::vector<std::uint8_t>) override {}
  void disconnect(ConnId, DisconnectReason) override {}
};
}  // namespace

// Drives the core through its public calls with a script read from the input, so the same bytes
// replay the same calls and times.
void fuzzServerCore(std::span<const std::uint8_t> data) {
  NullTransport transport;
  ServerOptions options;
  // Small enough for a short input to fill the cache and reach the refusals.
  options.limits.maxCacheEvents = 64;
  ServerCore core(options, transport);
  // Three connections already in one room, so that the input reaches the room's handling.
  for (ConnId id = 1; id <= 3; ++id) {
    core.connected(id, kProtocolVersion, "fuzz");
    core.received(id, 0, encode(Hello{"1", "eu"}), 0);
  }
  // Connections 1 and 2 share the room while 3 waits in the lobby, so room announcements have
  // someone to go to.
  core.received(1, 0, encode(CreateRoom{"r", "a", true, true, 4, true}), 0);
  core.received(2, 0, encode(JoinRoom{"r", "b"}), 0);
  core.received(3, 0, encode(JoinLobby{}), 0);
  // Then: [head][length u16][bytes] ..., where the head's bits 0-1 pick the connection, bit 2 the
  // channel, bits 4-5 both set a reconnect instead, bit 3 keeps the pass going (no flush yet) and
  // bits 6-7 step the time.
  std::size_t pos = 0;
  double now = 0;
  while (pos + 3 <= data.size()) {
    const std::uint8_t head = data[pos];
    // The length is little-endian, so bytes 5 and 1 give 261, cut to what is left of the input.
    // One or two bytes left at the end are ignored.
    const std::size_t len = std::min<std::size_t>(data[pos + 1] | (data[pos + 2] << 8), data.size() - pos - 3);
    const auto chunk = data.subspan(pos + 3, len);
    pos += 3 + len;
    // Two bits give 0 to 3, and the remainder folds 3 back onto connection 1.
    const ConnId conn = 1 + (head & 3) % 3;
    if ((head & 0x30) == 0x30) {
      // The new connection has not said hello; the input must supply that itself. This step
      // neither moves the time nor flushes.
      core.disconnected(conn);
      core.connected(conn, kProtocolVersion, "fuzz");
      continue;
    }
    core.received(conn, (head >> 2) & 1, chunk, now);
    // Steps of 0, 0.5, 1 or 1.5 s, which refill tokens and let hello deadlines pass.
    now += (head >> 6) * 0.5;
    core.tick(now);
    if (!(head & 0x08)) core.flush();
  }
  // Runs the teardown of rooms and regions from whatever state the input left.
  for (ConnId id = 1; id <= 3; ++id) core.disconnected(id);
}

}  // namespace server
