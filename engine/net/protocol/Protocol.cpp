/*
 * Turns messages into length-prefixed frames and back. Each message has one io() function that
 * names its fields in wire order; Writer and Reader both run it, so the two directions cannot
 * drift apart. encode() writes a frame as length, type byte and body, the type being the message's
 * index in the Message variant. DatagramBuilder packs such frames into datagrams up to its limit,
 * and decodeDatagram walks a datagram frame by frame. Size limits are checked in both directions,
 * through the `ok` flag that encode() and decodeAs() test at the end.
 */
#include "engine/net/protocol/Protocol.h"

#include <bit>
#include <cmath>
#include <type_traits>

namespace engine::net::proto {

namespace {

// ---- writing ---------------------------------------------------------------------------------

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  // Seven bits a byte, lowest group first, with the high bit set while more follow: 300 goes out
  // as 0xAC 0x02.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void operator()(bool& v) { out_.push_back(v ? 1 : 0); }
  void operator()(std::uint8_t& v) { out_.push_back(v); }
  // Signed numbers take a fixed width, because a small negative one would be long as a varint: -1
  // as 32 bits would need five bytes instead of four.
  void operator()(std::int16_t& v) { fixed(static_cast<std::uint16_t>(v)); }
  void operator()(std::int32_t& v) { fixed(static_cast<std::uint32_t>(v)); }
  void operator()(std::uint32_t& v) { varint(v); }
  void operator()(std::uint64_t& v) { varint(v); }
  void operator()(float& v) { fixed(std::bit_cast<std::uint32_t>(v)); }
  template <class E>
    requires std::is_enum_v<E>
  void operator()(E& v) {
    // The underlying type picks the overload, so changing an enum's underlying type changes the
    // wire format.
    auto raw = static_cast<std::underlying_type_t<E>>(v);
    (*this)(raw);
  }
  bool ok = true;
  // A string over the limit is still appended and only clears `ok`; encode() then cuts the whole
  // frame off again. bytes() and list() do the same.
  void str(std::string& s, std::size_t limit) {
    if (s.size() > limit) ok = false;
    varint(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void bytes(std::vector<std::uint8_t>& b, std::size_t limit) {
    if (b.size() > limit) ok = false;
    varint(b.size());
    out_.insert(out_.end(), b.begin(), b.end());
  }
  template <class T, class F>
  void list(std::vector<T>& items, std::size_t limit, F&& each) {
    if (items.size() > limit) ok = false;
    varint(items.size());
    for (T& item : items) each(item);
  }
  void arg(Arg& a) {
    // The tag is the alternative's position in Arg, and the cases in Reader::arg must keep the
    // same order.
    auto tag = static_cast<std::uint8_t>(a.index());
    (*this)(tag);
    std::visit(
        [&](auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>)
            str(v, kMaxStringArg);
          else
            (*this)(v);
        },
        a);
  }

 private:
  template <class U>
  void fixed(U v) {
    // Lowest byte first, by shifting, so the result does not depend on the machine's byte order.
    for (std::size_t i = 0; i < sizeof(U); ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t>& out_;
};

// ---- reading ---------------------------------------------------------------------------------

// Reads within one frame; the first fault sets `ok` false and every later read yields zeros.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool ok = true;
  bool atEnd() const { return pos_ == in_.size(); }
  std::size_t position() const { return pos_; }

  // Fails when `maxBytes` bytes have passed and the last still says that more follow.
  std::uint64_t varint(int maxBytes = 10) {
    std::uint64_t v = 0;
    for (int i = 0; i < maxBytes; ++i) {
      if (!need(1)) return 0;
      const std::uint8_t b = in_[pos_++];
      v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  void operator()(bool& v) {
    std::uint8_t b = 0;
    (*this)(b);
    // Only 0 and 1 are accepted, so a bool has a single encoding.
    if (b > 1) ok = false;
    v = b == 1;
  }
  void operator()(std::uint8_t& v) { v = need(1) ? in_[pos_++] : 0; }
  void operator()(std::int16_t& v) { v = static_cast<std::int16_t>(fixed<std::uint16_t>()); }
  void operator()(std::int32_t& v) { v = static_cast<std::int32_t>(fixed<std::uint32_t>()); }
  void operator()(std::uint32_t& v) {
    // Five bytes can carry 35 bits, so the value may still exceed 32 bits and needs the range
    // check.
    const std::uint64_t raw = varint(5);
    if (raw > 0xffffffffull) ok = false;
    v = static_cast<std::uint32_t>(raw);
  }
  void operator()(std::uint64_t& v) { v = varint(10); }
  void operator()(float& v) {
    v = std::bit_cast<float>(fixed<std::uint32_t>());
    // NaN and infinity count as faults, so a message that decodes holds only finite floats.
    if (!std::isfinite(v)) {
      ok = false;
      v = 0;
    }
  }
  template <class E>
    requires std::is_enum_v<E>
  void operator()(E& v) {
    // Any value of the underlying type passes here; a range check belongs in the message's io(),
    // as Call does for its target.
    std::underlying_type_t<E> raw{};
    (*this)(raw);
    v = static_cast<E>(raw);
  }
  void str(std::string& s, std::size_t limit) {
    // length() has already made sure that n bytes remain, so the pointer stays within the frame.
    // On a fault the string keeps its old value.
    const std::size_t n = length(limit);
    if (!ok) return;
    s.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
  }
  void bytes(std::vector<std::uint8_t>& b, std::size_t limit) {
    const std::size_t n = length(limit);
    if (!ok) return;
    b.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
  }
  template <class T, class F>
  void list(std::vector<T>& items, std::size_t limit, F&& each) {
    const std::uint64_t n = varint(5);
    // Every element takes at least one byte, so a count beyond the rest is a lie.
    if (n > limit || n > in_.size() - pos_) ok = false;
    if (!ok) return;
    // Allocation comes after the checks, so a few bytes that claim a huge count reserve nothing.
    items.resize(static_cast<std::size_t>(n));
    for (T& item : items) {
      each(item);
      if (!ok) return;
    }
  }
  void arg(Arg& a) {
    std::uint8_t tag = 0;
    (*this)(tag);
    switch (tag) {
      case 0: { bool v = false; (*this)(v); a = v; break; }
      case 1: { std::int32_t v = 0; (*this)(v); a = v; break; }
      case 2: { float v = 0; (*this)(v); a = v; break; }
      case 3: { std::string v; str(v, kMaxStringArg); a = std::move(v); break; }
      default: ok = false;
    }
  }

 private:
  bool need(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a
    // large n.
    if (!ok || in_.size() - pos_ < n) {
      ok = false;
      return false;
    }
    return true;
  }
  // Returns 0 both for an empty field and on a fault; callers tell them apart by `ok`.
  std::size_t length(std::size_t limit) {
    const std::uint64_t n = varint(5);
    if (n > limit || !need(static_cast<std::size_t>(n))) ok = false;
    return ok ? static_cast<std::size_t>(n) : 0;
  }
  template <class U>
  U fixed() {
    if (!need(sizeof(U))) return 0;
    U v = 0;
    // The bytes 0x34 0x12 give 0x1234, the reverse of Writer::fixed.
    for (std::size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>(v | (static_cast<U>(in_[pos_ + i]) << (8 * i)));
    pos_ += sizeof(U);
    return v;
  }
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

// ---- fields of each message, one description for both directions -----------------------------

template <class IO> void io(IO& s, Vec3f& v) { s(v.x); s(v.y); s(v.z); }
template <class IO> void io(IO& s, Quatf& q) { s(q.x); s(q.y); s(q.z); s(q.w); }
template <class IO> void io(IO& s, PlayerInfo& p) {
  s(p.actorId);
  s.str(p.nickname, kMaxNicknameLength);
  s.str(p.userId, kMaxNameLength);
}
template <class IO> void io(IO& s, RoomEntry& e) {
  s.str(e.name, kMaxNameLength);
  s(e.maxPlayers);
  s(e.playerCount);
}

template <class IO> void io(IO& s, Hello& m) { s.str(m.gameVersion, kMaxNameLength); s.str(m.region, kMaxNameLength); }
// Without fields the body is empty and the frame is just a length of 1 and the type byte.
template <class IO> void io(IO&, JoinLobby&) {}
template <class IO> void io(IO& s, CreateRoom& m) {
  s.str(m.name, kMaxNameLength);
  s.str(m.nickname, kMaxNicknameLength);
  s(m.visible); s(m.open); s(m.maxPlayers); s(m.publishUserId);
}
template <class IO> void io(IO& s, JoinRoom& m) { s.str(m.name, kMaxNameLength); s.str(m.nickname, kMaxNicknameLength); }
template <class IO> void io(IO& s, LeaveRoom& m) { s(m.becomeInactive); }
template <class IO> void io(IO& s, RemoveCalls& m) { s(m.viewId); s.str(m.method, kMaxMethodLength); }
template <class IO> void io(IO&, StatsRequest&) {}
template <class IO> void io(IO& s, Instantiate& m) {
  s(m.sender);
  s.str(m.templateName, kMaxNameLength);
  io(s, m.position);
  io(s, m.rotation);
  s(m.group);
  s.list(m.viewIds, kMaxViewsPerObject, [&](std::int32_t& id) { s(id); });
}
template <class IO> void io(IO& s, Call& m) {
  s(m.sender);
  s(m.viewId);
  s.str(m.method, kMaxMethodLength);
  s(m.target);
  // Reading an enum accepts any byte, so this is what rejects an unknown target; when writing, it
  // makes encode() fail.
  if (static_cast<std::uint8_t>(m.target) >= kCallTargetCount) s.ok = false;
  s.list(m.args, kMaxArgs, [&](Arg& a) { s.arg(a); });
}
template <class IO> void io(IO& s, Sync& m) { s(m.viewId); s.bytes(m.data, kMaxSyncBytes); }
template <class IO> void io(IO& s, Welcome& m) { s(m.connectionId); }
template <class IO> void io(IO& s, RoomList& m) {
  s.list(m.entries, kMaxRoomsListed, [&](RoomEntry& e) { io(s, e); });
}
template <class IO> void io(IO& s, Joined& m) {
  s.str(m.roomName, kMaxNameLength);
  s(m.maxPlayers);
  s(m.actorId);
  s.list(m.players, kMaxPlayersListed, [&](PlayerInfo& p) { io(s, p); });
}
template <class IO> void io(IO& s, JoinFailed& m) { s(m.code); s.str(m.message, kMaxStringArg); }
template <class IO> void io(IO& s, CreateFailed& m) { s(m.code); s.str(m.message, kMaxStringArg); }
template <class IO> void io(IO&, Left&) {}
template <class IO> void io(IO& s, PlayerEntered& m) { io(s, m.player); }
template <class IO> void io(IO& s, PlayerLeft& m) { s(m.actorId); }
template <class IO> void io(IO& s, Refused& m) { s(m.code); s.str(m.message, kMaxStringArg); }
template <class IO> void io(IO& s, Stats& m) {
  s(m.users); s(m.rooms); s(m.messagesIn); s(m.messagesOut); s(m.cpuUserMicros); s(m.cpuSystemMicros);
}

// Turns the type number read at run time into a compile-time alternative by trying the indices
// from 0 upwards; a number past the last one gives false. `out` is assigned even when a field was
// faulty, so only the return value tells whether it may be used.
template <std::size_t I = 0>
bool decodeAs(std::size_t type, Reader& r, Message& out) {
  if constexpr (I < std::variant_size_v<Message>) {
    if (type == I) {
      std::variant_alternative_t<I, Message> m{};
      io(r, m);
      out = std::move(m);
      return r.ok;
    }
    return decodeAs<I + 1>(type, r, out);
  } else {
    return false;
  }
}

// Bytes in the shortest varint of n: 1 for 127, 2 for 128, 3 for 16384.
std::size_t varintSize(std::size_t n) {
  std::size_t s = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++s;
  }
  return s;
}

}  // namespace

// Depends on the order of the Message variant: indices 0 to 9 count as sent by clients, so
// inserting or moving an alternative there means adjusting this bound.
bool isClientMessage(const Message& m) { return m.index() < std::variant_size_v<Message> && m.index() <= 9; }

bool encode(const Message& m, std::vector<std::uint8_t>& out) {
  // The body goes straight after a two-byte length slot, which shrinks to one byte for short
  // messages and grows to three for the few longer than 16 KiB (a joined message of a full room).
  static_assert(kMaxMessage < (1u << 21));
  // Frames are appended: what `out` already holds stays in front, and a failure cuts back to this
  // point.
  const std::size_t start = out.size();
  out.resize(start + 2);
  Writer w(out);
  auto type = static_cast<std::uint8_t>(m.index());
  w(type);
  // The writer only reads the fields; io() is shared with the reader, hence the non-const.
  std::visit([&](const auto& msg) { io(w, const_cast<std::decay_t<decltype(msg)>&>(msg)); }, m);
  // The length counts the type byte and the body, but not the two-byte slot.
  const std::size_t len = out.size() - start - 2;
  if (!w.ok || len > kMaxMessage) {
    out.resize(start);
    return false;
  }
  if (len < 0x80) {
    // The second slot byte is surplus here, and erasing it moves the body up by one.
    out[start] = static_cast<std::uint8_t>(len);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(start) + 1);
  } else if (len < (1u << 14)) {
    out[start] = static_cast<std::uint8_t>(0x80 | (len & 0x7f));
    out[start + 1] = static_cast<std::uint8_t>(len >> 7);
  } else {
    // A length of 20000 becomes 0xA0 0x9C 0x01. The top group fits one byte without a continuation
    // bit because the length stays below 2^21, as asserted above.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(start) + 2, static_cast<std::uint8_t>(len >> 14));
    out[start] = static_cast<std::uint8_t>(0x80 | (len & 0x7f));
    out[start + 1] = static_cast<std::uint8_t>(0x80 | ((len >> 7) & 0x7f));
  }
  return true;
}

// An empty result means failure, since a real frame has at least a length byte and a type byte.
std::vector<std::uint8_t> encode(const Message& m) {
  std::vector<std::uint8_t> out;
  encode(m, out);
  return out;
}

// All or nothing: one bad frame discards the whole datagram, including the messages already
// decoded from it.
std::optional<std::vector<Message>> decodeDatagram(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxDatagram) return std::nullopt;
  std::vector<Message> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    Reader head(bytes.subspan(pos));
    // Three bytes hold 21 bits, enough for the longest message encode() writes.
    const std::uint64_t len = head.varint(3);
    if (!head.ok || len == 0 || len > kMaxMessage) return std::nullopt;
    // Only the shortest form: a redundant one would be stepped over by the wrong count.
    if (head.position() != varintSize(static_cast<std::size_t>(len))) return std::nullopt;
    pos += head.position();
    if (bytes.size() - pos < len) return std::nullopt;
    // This reader sees only its own frame, so a faulty body cannot run on into the next one.
    Reader r(bytes.subspan(pos, static_cast<std::size_t>(len)));
    std::uint8_t type = 0;
    r(type);
    Message m;
    // Bytes left over after the last field are a fault too, so both sides must agree exactly on a
    // message's fields.
    if (!decodeAs(type, r, m) || !r.atEnd()) return std::nullopt;
    out.push_back(std::move(m));
    pos += static_cast<std::size_t>(len);
  }
  return out;
}

void DatagramBuilder::add(std::span<const std::uint8_t> frame) {
  // A frame is never split. With a limit of 1000, a frame of 200 after 900 queued bytes closes
  // that datagram and starts another; a frame above the limit gets a datagram to itself.
  if (!current_.empty() && current_.size() + frame.size() > limit_) {
    done_.push_back(std::move(current_));
    current_.clear();
  }
  current_.insert(current_.end(), frame.begin(), frame.end());
  ++messages_;
}

bool DatagramBuilder::add(const Message& m) {
  // The scratch buffer keeps its capacity between messages, and a message that fails to encode
  // leaves the queued datagrams untouched.
  scratch_.clear();
  if (!encode(m, scratch_)) return false;
  add(scratch_);
  return true;
}

std::vector<std::vector<std::uint8_t>> DatagramBuilder::take() {
  std::vector<std::vector<std::uint8_t>> out = std::move(done_);
  // A moved-from vector has no guaranteed content, so both are cleared before reuse. The closed
  // datagrams come first and the partly filled one last, which keeps the order of adding.
  done_.clear();
  if (!current_.empty()) out.push_back(std::move(current_));
  current_.clear();
  messages_ = 0;
  return out;
}

bool isPrintableName(std::string_view text) {
  if (text.empty()) return false;
  // The bytes must be unsigned: as signed values, those from 0x80 up would be negative and fail
  // the test, refusing all UTF-8 text beyond ASCII.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace engine::net::proto
