#pragma once
// The wire protocol between the multiplayer client and the room server.
//
// A datagram (one ENet packet) is a sequence of frames: a varint length followed by that many
// bytes of one message (a type byte, then its fields). Several messages can therefore share a
// datagram without changing what each one means. Channel 0 is reliable and ordered (room
// operations, calls, instantiations); channel 1 is unreliable and sequenced (sync).
//
// Every reader is bounds-checked: a frame that is truncated, too long, of an unknown type, with
// a string or list over its limit, a non-finite float or trailing bytes makes the whole
// datagram invalid. Nothing read from a peer is trusted before it has been decoded here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::net::proto {

// Sent as the ENet connect data; a server of another protocol refuses the connection.
inline constexpr std::uint32_t kProtocolVersion = 0x424c0001;

inline constexpr int kReliableChannel = 0;
inline constexpr int kSyncChannel = 1;
inline constexpr int kChannelCount = 2;

// Limits that both sides enforce while decoding.
inline constexpr std::size_t kMaxDatagram = 64 * 1024;
// The largest datagram that batching builds: what one ENet packet carries whole at ENet's default
// MTU (1400 bytes less its packet and fragment headers). A larger unreliable datagram would go out
// as reliable fragments, so sync batches stay within it; a single larger message goes alone.
inline constexpr std::size_t kBatchLimit = 1372;
// Large enough for the joined message of a full room of 255 (see the service's check).
inline constexpr std::size_t kMaxMessage = 20 * 1024;
inline constexpr std::size_t kMaxNameLength = 64;      // room names, template names, versions
// Bytes of a nickname; longer ones are cut on a character boundary. Room for the game's longest
// name: "[2147483647] " and 16 UTF-16 code units of any script (at most 3 bytes each).
inline constexpr std::size_t kMaxNicknameLength = 64;
inline constexpr std::size_t kMaxMethodLength = 32;
inline constexpr std::size_t kMaxStringArg = 1024;
inline constexpr std::size_t kMaxArgs = 16;
inline constexpr std::size_t kMaxViewsPerObject = 64;
inline constexpr std::size_t kMaxSyncBytes = 256;
inline constexpr std::size_t kMaxPlayersListed = 256;
inline constexpr std::size_t kMaxRoomsListed = 512;

// View ids: player P owns P * kViewIdsPerPlayer + 1 ... + kViewIdsPerPlayer - 1; ids below
// kViewIdsPerPlayer belong to the scene.
inline constexpr std::int32_t kViewIdsPerPlayer = 100000;
inline constexpr std::int32_t kMaxActorId = 20000;
inline std::int32_t ownerOfViewId(std::int32_t id) { return id > 0 ? id / kViewIdsPerPlayer : -1; }

// Reasons carried by a disconnect from the server (ENet disconnect data).
enum class DisconnectReason : std::uint32_t {
  None = 0,
  UserLimit = 1,
  ProtocolVersion = 2,
  RuleBroken = 3,
  ServerClosing = 4,
};

// Failure codes of create and join.
enum class ErrorCode : std::int16_t {
  Ok = 0,
  RoomDoesNotExist = 1,
  RoomClosed = 2,
  RoomFull = 3,
  RoomExists = 4,
  InvalidOperation = 5,  // not allowed in the sender's current state
  InvalidName = 6,       // room name or nickname refused
  InvalidOptions = 7,
  CacheFull = 8,         // an event the room could not keep
  RoomLimit = 9,
};

// The six target sets of a remote call.
enum class CallTarget : std::uint8_t {
  All = 0,                   // the sender runs it at once; relayed to the others
  AllBuffered = 1,
  Others = 2,
  OthersBuffered = 3,
  AllViaServer = 4,          // everyone, the sender included, when the server sends it back
  AllBufferedViaServer = 5,
};
inline constexpr std::uint8_t kCallTargetCount = 6;
inline bool isBuffered(CallTarget t) {
  return t == CallTarget::AllBuffered || t == CallTarget::OthersBuffered || t == CallTarget::AllBufferedViaServer;
}
inline bool echoesToSender(CallTarget t) { return t == CallTarget::AllViaServer || t == CallTarget::AllBufferedViaServer; }

// The same alternatives, in the same order, as the engine's plain values.
using Arg = std::variant<bool, std::int32_t, float, std::string>;

struct Vec3f {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3f&) const = default;
};
struct Quatf {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quatf&) const = default;
};

struct PlayerInfo {
  std::int32_t actorId = 0;
  std::string nickname;
  std::string userId;  // a per-connection id, empty unless the room publishes user ids
  bool operator==(const PlayerInfo&) const = default;
};

struct RoomEntry {
  std::string name;
  std::uint8_t maxPlayers = 0;  // 0: the room has gone
  std::int32_t playerCount = 0;
  bool operator==(const RoomEntry&) const = default;
};

// ---- client to server ------------------------------------------------------------------------
struct Hello {
  std::string gameVersion;
  std::string region;
  bool operator==(const Hello&) const = default;
};
struct JoinLobby {
  bool operator==(const JoinLobby&) const = default;
};
struct CreateRoom {
  std::string name;
  std::string nickname;
  bool visible = true;
  bool open = true;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
  bool operator==(const CreateRoom&) const = default;
};
struct JoinRoom {
  std::string name;
  std::string nickname;
  bool operator==(const JoinRoom&) const = default;
};
struct LeaveRoom {
  bool becomeInactive = false;
  bool operator==(const LeaveRoom&) const = default;
};
struct RemoveCalls {
  std::int32_t viewId = 0;
  std::string method;  // empty: every buffered call of the view
  bool operator==(const RemoveCalls&) const = default;
};
struct StatsRequest {
  bool operator==(const StatsRequest&) const = default;
};

// ---- both ways (the server fills in the sender) ----------------------------------------------
struct Instantiate {
  std::int32_t sender = 0;
  std::string templateName;
  Vec3f position;
  Quatf rotation;
  std::uint8_t group = 0;
  std::vector<std::int32_t> viewIds;
  bool operator==(const Instantiate&) const = default;
};
struct Call {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::string method;
  CallTarget target = CallTarget::All;
  std::vector<Arg> args;
  bool operator==(const Call&) const = default;
};
struct Sync {
  std::int32_t viewId = 0;
  std::vector<std::uint8_t> data;
  bool operator==(const Sync&) const = default;
};

// ---- server to client ------------------------------------------------------------------------
struct Welcome {
  std::uint32_t connectionId = 0;
  bool operator==(const Welcome&) const = default;
};
struct RoomList {
  std::vector<RoomEntry> entries;
  bool operator==(const RoomList&) const = default;
};
struct Joined {
  std::string roomName;
  std::uint8_t maxPlayers = 0;
  std::int32_t actorId = 0;
  std::vector<PlayerInfo> players;  // everyone in the room, the joiner included
  bool operator==(const Joined&) const = default;
};
struct JoinFailed {
  ErrorCode code = ErrorCode::Ok;
  std::string message;
  bool operator==(const JoinFailed&) const = default;
};
struct CreateFailed {
  ErrorCode code = ErrorCode::Ok;
  std::string message;
  bool operator==(const CreateFailed&) const = default;
};
struct Left {
  bool operator==(const Left&) const = default;
};
struct PlayerEntered {
  PlayerInfo player;
  bool operator==(const PlayerEntered&) const = default;
};
struct PlayerLeft {
  std::int32_t actorId = 0;
  bool operator==(const PlayerLeft&) const = default;
};
// An event of the sender's that the server did not act on (for example a full event cache).
struct Refused {
  ErrorCode code = ErrorCode::Ok;
  std::string message;
  bool operator==(const Refused&) const = default;
};
struct Stats {
  std::uint32_t users = 0;
  std::uint32_t rooms = 0;
  std::uint64_t messagesIn = 0;
  std::uint64_t messagesOut = 0;
  std::uint64_t cpuUserMicros = 0;
  std::uint64_t cpuSystemMicros = 0;
  bool operator==(const Stats&) const = default;
};

// The order of the alternatives is the message type on the wire; append only.
using Message = std::variant<Hello, JoinLobby, CreateRoom, JoinRoom, LeaveRoom, RemoveCalls, StatsRequest,
                             Instantiate, Call, Sync, Welcome, RoomList, Joined, JoinFailed, CreateFailed, Left,
                             PlayerEntered, PlayerLeft, Refused, Stats>;

// True for the messages a client may send.
bool isClientMessage(const Message& m);

// Appends one frame (length prefix and message) to `out`. False, with nothing appended, when the
// message breaks a limit (a string, a list or the whole message too long).
bool encode(const Message& m, std::vector<std::uint8_t>& out);
// The frame, empty when the message breaks a limit.
std::vector<std::uint8_t> encode(const Message& m);

// Decodes a whole datagram; nullopt when any part of it is malformed or over a limit.
std::optional<std::vector<Message>> decodeDatagram(std::span<const std::uint8_t> bytes);

// Collects frames into datagrams of at most `limit` bytes: a frame that does not fit closes the
// current datagram and starts the next one.
class DatagramBuilder {
 public:
  explicit DatagramBuilder(std::size_t limit = kBatchLimit) : limit_(limit) {}
  void add(std::span<const std::uint8_t> frame);
  bool add(const Message& m);  // false when the message breaks a limit
  bool empty() const { return current_.empty() && done_.empty(); }
  // The finished datagrams, the open one last; the builder is empty afterwards.
  std::vector<std::vector<std::uint8_t>> take();
  std::size_t messages() const { return messages_; }

 private:
  std::size_t limit_;
  std::vector<std::uint8_t> current_;
  std::vector<std::vector<std::uint8_t>> done_;
  std::size_t messages_ = 0;
  std::vector<std::uint8_t> scratch_;
};

// Text refused in names and nicknames: empty, or holding control characters.
bool isPrintableName(std::string_view text);

}  // namespace engine::net::proto
