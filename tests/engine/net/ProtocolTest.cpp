/*
 * Checks the wire format from both ends: what encode() writes must come back equal from
 * decodeDatagram(), and bytes that break the format must be refused. One list of sample messages
 * feeds the round-trip, direction, truncation and random tests, so a message type added there
 * reaches all four. Frames built by hand supply malformed input for the decoder. The other tests
 * cover the limits encode() keeps, the builder that packs messages into datagrams, and the name
 * check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "engine/net/protocol/Protocol.h"

namespace engine::net::proto {
namespace {

// Ten messages a client sends, then ten the server sends. The values go past the easy ranges:
// negative numbers, 0xfffffffe in Welcome, a value above 32 bits in Stats, empty strings, and
// arguments of several kinds in Call.
std::vector<Message> sampleMessages() {
  return {
      Hello{"1", "eu"},
      JoinLobby{},
      CreateRoom{"ffa dm 11", "[3] Ann", true, false, 10, true},
      JoinRoom{"r", ""},
      LeaveRoom{true},
      RemoveCalls{100001, "Rg"},
      StatsRequest{},
      Instantiate{7, "PP", {1.5f, -2, 3}, {0, 0.7071f, 0, 0.7071f}, 0, {100001, 100002, 100003}},
      Call{2, 5, "GetMessage", CallTarget::AllBufferedViaServer, {std::string("hi"), std::int32_t{-3}, 2.5f, true}},
      Sync{100001, {1, 2, 3, 250}},
      Welcome{0xfffffffeu},
      RoomList{{{"a", 10, 3}, {"b", 0, 0}}},
      Joined{"r", 20, 2, {{1, "x", "17"}, {2, "y", ""}}},
      JoinFailed{ErrorCode::RoomFull, "the room is full"},
      CreateFailed{ErrorCode::RoomExists, "exists"},
      Left{},
      PlayerEntered{{3, "z", ""}},
      PlayerLeft{3},
      Refused{ErrorCode::CacheFull, "full"},
      Stats{4, 2, std::uint64_t{1} << 40, 99, 123456, 7},
  };
}

// Each frame carries its own length, so frames joined end to end form one datagram that must give
// the messages back in the same order.
TEST(Protocol, EveryMessageSurvivesARoundTripAloneAndBatched) {
  std::vector<std::uint8_t> batch;
  for (const Message& m : sampleMessages()) {
    const auto frame = encode(m);
    ASSERT_FALSE(frame.empty()) << m.index();
    auto decoded = decodeDatagram(frame);
    ASSERT_TRUE(decoded) << "message type " << m.index();
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ((*decoded)[0], m) << "message type " << m.index();
    batch.insert(batch.end(), frame.begin(), frame.end());
  }
  auto all = decodeDatagram(batch);
  ASSERT_TRUE(all);
  EXPECT_EQ(*all, sampleMessages());
}

TEST(Protocol, ClientMessagesAreTheOnesAClientMaySend) {
  for (const Message& m : sampleMessages()) {
    // The expected direction is spelled out by hand, independent of isClientMessage(). A new
    // client message has to be added here as well as to the samples.
    const bool fromClient = std::holds_alternative<Hello>(m) || std::holds_alternative<JoinLobby>(m) ||
                            std::holds_alternative<CreateRoom>(m) || std::holds_alternative<JoinRoom>(m) ||
                            std::holds_alternative<LeaveRoom>(m) || std::holds_alternative<RemoveCalls>(m) ||
                            std::holds_alternative<StatsRequest>(m) || std::holds_alternative<Instantiate>(m) ||
                            std::holds_alternative<Call>(m) || std::holds_alternative<Sync>(m);
    EXPECT_EQ(isClientMessage(m), fromClient) << m.index();
  }
}

TEST(Protocol, EveryTruncationOfAMessageIsRefused) {
  for (const Message& m : sampleMessages()) {
    const auto frame = encode(m);
    // Starts at one byte, since the empty datagram is a case in MalformedFramesAreRefused. The
    // cuts fall within the length, after the type and inside the fields.
    for (std::size_t n = 1; n < frame.size(); ++n)
      EXPECT_FALSE(decodeDatagram(std::span(frame).first(n))) << "type " << m.index() << " cut at " << n;
  }
}

// Hand-made frames: [length][type][fields].
std::vector<std::uint8_t> frameOf(std::vector<std::uint8_t> body) {
  // The length counts the type byte, so {kLeave, 1} becomes {2, 4, 1}. A single length byte serves
  // bodies up to 127 bytes; from 128 its top bit would announce another length byte.
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(Protocol, MalformedFramesAreRefused) {
  // Type numbers as they stand on the wire; they match the positions of these messages in
  // sampleMessages(), counted from 0.
  const std::uint8_t kHello = 0, kLeave = 4, kCall = 8, kSync = 9;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::uint8_t nanBytes[4];
  std::memcpy(nanBytes, &nan, 4);
  // Lengths hold seven bits per byte, low bits first: 0x81 0x80 0x01 is 1 + 0 + 16384 = 16385. In
  // the Call frames, eight bytes of sender and view id come first, then the name (length 1, 'a'),
  // the target, the argument count and the arguments. Each of those cases spoils one of the later
  // fields, for example target 9 or argument kind 7.
  const std::vector<Case> cases = {
      {"empty datagram", {}},
      {"zero-length frame", {0}},
      {"unknown type", frameOf({200})},
      {"length beyond the datagram", {9, kLeave, 1}},
      {"trailing bytes inside a frame", frameOf({kLeave, 1, 0})},
      {"bool that is neither 0 nor 1", frameOf({kLeave, 2})},
      {"string longer than its limit", frameOf({kHello, 65})},
      {"string longer than the frame", frameOf({kHello, 5, 'a', 'b'})},
      {"varint that never ends", frameOf({kHello, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
      {"call to an unknown target set", frameOf({kCall, 0, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 9, 0})},
      {"argument of an unknown kind", frameOf({kCall, 0, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 1, 7})},
      {"more arguments than allowed", frameOf({kCall, 0, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 17})},
      {"argument count beyond the frame", frameOf({kCall, 0, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 3, 0, 1})},
      {"non-finite float", frameOf({kCall, 0, 0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 1, 2, nanBytes[0], nanBytes[1],
                                    nanBytes[2], nanBytes[3]})},
      {"frame length over the message limit", {0x81, 0x80, 0x01, kLeave, 0}},
      // Three bytes announced in a redundant two-byte form, but only two follow.
      {"frame length in a redundant form", {0x83, 0x00, kHello, 0}},
      {"frame length in a redundant form that fits", {0x82, 0x00, kLeave, 0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(decodeDatagram(c.bytes)) << c.what;
  // Sync data one byte over its limit, in an otherwise well-formed frame.
  std::vector<std::uint8_t> sync{kSync, 1, 0, 0, 0, 0x81, 0x02};
  // The prefix announces 0x81 0x02, which is 1 + 2 * 128 = 257 data bytes, and this appends that
  // many. With the 7 bytes before them the body is 264 bytes long.
  sync.resize(sync.size() + kMaxSyncBytes + 1, 7);
  // The outer length needs two bytes here: 264 gives 0x88 (the low bits 8 plus the top bit) and
  // 0x02.
  std::vector<std::uint8_t> syncFrame{static_cast<std::uint8_t>(0x80 | (sync.size() & 0x7f)),
                                      static_cast<std::uint8_t>(sync.size() >> 7)};
  syncFrame.insert(syncFrame.end(), sync.begin(), sync.end());
  EXPECT_FALSE(decodeDatagram(syncFrame));
  // Shrinks the same frame by one data byte, and each length must follow: the outer one drops to
  // 263, or 0x87 0x02. Since this frame is accepted, the refusal above comes from the data limit
  // and not from a mistake in the framing.
  syncFrame[0] = static_cast<std::uint8_t>(0x80 | ((sync.size() - 1) & 0x7f));
  syncFrame[1] = static_cast<std::uint8_t>((sync.size() - 1) >> 7);
  // Two outer length bytes, the type and four id bytes come before the data length, which puts it
  // at index 7. 0x80 0x02 reads as 0 + 2 * 128.
  syncFrame[5 + 2] = 0x80;  // 256 bytes: exactly the limit
  syncFrame.pop_back();
  EXPECT_TRUE(decodeDatagram(syncFrame));
  // One bad frame spoils the whole datagram, also after a good one.
  auto good = encode(LeaveRoom{true});
  auto bad = frameOf({200});
  good.insert(good.end(), bad.begin(), bad.end());
  EXPECT_FALSE(decodeDatagram(good));
  EXPECT_FALSE(decodeDatagram(std::vector<std::uint8_t>(kMaxDatagram + 1, 0)));
}

TEST(Protocol, EncodingRefusesWhatTheOtherSideWouldRefuse) {
  struct Case {
    const char* what;
    Message m;
  };
  // One argument more than kMaxArgs, each valid in itself, so only the count is at fault.
  Call manyArgs{0, 1, "a", CallTarget::All, std::vector<Arg>(kMaxArgs + 1, Arg{true})};
  // Every list and text within its own limit, the whole over the message limit.
  Joined bigMessage{std::string(kMaxNameLength, 'r'), 255, 1,
                    std::vector<PlayerInfo>(kMaxPlayersListed, PlayerInfo{1, std::string(kMaxNicknameLength, 'n'),
                                                                          std::string(kMaxNameLength, 'u')})};
  const std::vector<Case> cases = {
      {"long room name", JoinRoom{std::string(kMaxNameLength + 1, 'r'), ""}},
      {"long nickname", JoinRoom{"r", std::string(kMaxNicknameLength + 1, 'n')}},
      {"long method", Call{0, 1, std::string(kMaxMethodLength + 1, 'm'), CallTarget::All, {}}},
      {"too many arguments", manyArgs},
      {"message over the size limit", bigMessage},
      {"too many views", Instantiate{0, "PP", {}, {}, 0, std::vector<std::int32_t>(kMaxViewsPerObject + 1, 1)}},
  };
  for (const Case& c : cases) {
    // The 42 stands for bytes already in the buffer. A refused message must leave them as they
    // were, with no half-written frame behind them.
    std::vector<std::uint8_t> out{42};
    EXPECT_FALSE(encode(c.m, out)) << c.what;
    EXPECT_EQ(out, std::vector<std::uint8_t>{42}) << c.what;
  }
}

TEST(Protocol, RandomBytesNeverCrashTheDecoder) {
  // The fixed seed repeats the same byte sequences on each run, so a failing round can be
  // reproduced.
  std::mt19937 rng(1234);
  const auto frames = sampleMessages();
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::uint8_t> bytes;
    if (round % 2) {
      // A valid message with a few bytes flipped reaches deeper than pure noise.
      bytes = encode(frames[rng() % frames.size()]);
      // Positions may repeat and a new byte may equal the old one, so some rounds change fewer
      // than three bytes. Damaged messages that still decode go on to the check below.
      for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
    } else {
      bytes.resize(rng() % 64);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    }
    auto decoded = decodeDatagram(bytes);
    if (decoded)
      for (auto& m : *decoded) {
        // What decodes must encode again to the same bytes' meaning.
        auto again = decodeDatagram(encode(m));
        // Also catches an encode() that refused the message and returned nothing, because an empty
        // datagram does not decode.
        ASSERT_TRUE(again);
        // Compares messages and not bytes.
        EXPECT_EQ((*again)[0], m);
      }
  }
}

TEST(Protocol, BuilderSplitsDatagramsAtItsLimitAndKeepsOrder) {
  DatagramBuilder b(100);
  std::vector<Message> sent;
  for (int i = 0; i < 30; ++i) {
    Message m = PlayerLeft{i};
    sent.push_back(m);
    ASSERT_TRUE(b.add(m));
  }
  // A name of 100 bytes plus its framing cannot fit a 100-byte datagram. The refusal must leave
  // the builder as it was, hence the count of 30 afterwards.
  EXPECT_FALSE(b.add(JoinRoom{std::string(100, 'x'), ""}));
  EXPECT_EQ(b.messages(), 30u);
  std::vector<Message> got;
  // take() hands over the finished datagrams and leaves the builder empty, so messages() is read
  // before it.
  for (auto& d : b.take()) {
    EXPECT_LE(d.size(), 100u);
    auto ms = decodeDatagram(d);
    ASSERT_TRUE(ms);
    got.insert(got.end(), ms->begin(), ms->end());
  }
  EXPECT_EQ(got, sent);
  EXPECT_TRUE(b.empty());
}

TEST(Protocol, NamesRefuseControlCharacters) {
  EXPECT_TRUE(isPrintableName("[12] Ann"));
  // The ë takes two bytes in UTF-8, both above 0x7f, so the check must not limit names to ASCII.
  EXPECT_TRUE(isPrintableName("Zoë"));
  EXPECT_FALSE(isPrintableName(""));
  EXPECT_FALSE(isPrintableName("a\nb"));
  // The explicit length keeps the zero byte in the string. Built from the literal alone it would
  // end at the zero and become "a".
  EXPECT_FALSE(isPrintableName(std::string("a\0b", 3)));
  EXPECT_FALSE(isPrintableName("\x1b[31m"));
}

}  // namespace
}  // namespace engine::net::proto
