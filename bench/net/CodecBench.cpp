/*
 * Measures the network protocol's encoding and decoding on a few sample messages, then the
 * server's relaying of a call. The codec benchmarks pick a sample by index and label the result
 * with the matching name. The relay benchmark feeds encoded frames straight into the server core,
 * whose output goes to a transport that merely counts. Its players must be connected, greeted and
 * in the room before the timed calls begin.
 */
#include <benchmark/benchmark.h>

#include "engine/net/protocol/Protocol.h"
#include "server/ServerCore.h"

namespace {

using namespace engine::net::proto;

Message hitCall() { return Call{0, 100003, "B", CallTarget::AllViaServer, {Arg{12.5f}}}; }
Message chatCall() {
  return Call{0, 5, "GetMessage", CallTarget::AllViaServer, {Arg{std::string("[12] Someone : a line of chat text")}, Arg{std::int32_t{0}}}};
}
Message transformSync() { return Sync{100001, std::vector<std::uint8_t>(28, 0x3f)}; }
Message bodyInstantiation() {
  Instantiate m{0, "PP", {1, 2, 3}, {0, 0.7f, 0, 0.7f}, 0, {}};
  for (int i = 1; i <= 16; ++i) m.viewIds.push_back(100000 + i);
  return m;
}

const Message& messageOf(int which) {
  // Built once, on first use. The order must match the names below, and the index is not checked,
  // so a new sample needs a name and a wider DenseRange too.
  static const Message all[] = {hitCall(), chatCall(), transformSync(), bodyInstantiation()};
  return all[which];
}
const char* nameOf(int which) {
  static const char* names[] = {"call B(float)", "call GetMessage(string,int)", "sync 28 bytes", "instantiate 16 views"};
  return names[which];
}

void BM_Encode(benchmark::State& state) {
  const Message& m = messageOf(static_cast<int>(state.range(0)));
  state.SetLabel(nameOf(static_cast<int>(state.range(0))));
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later passes can reuse the memory. The last frame
    // stays in place for the byte count after the loop.
    out.clear();
    benchmark::DoNotOptimize(encode(m, out));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_Encode)->DenseRange(0, 3);

void BM_Decode(benchmark::State& state) {
  const auto frame = encode(messageOf(static_cast<int>(state.range(0))));
  state.SetLabel(nameOf(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(decodeDatagram(frame));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_Decode)->DenseRange(0, 3);

// A datagram of N batched sync frames, as a busy room sends them.
void BM_DecodeBatchedSync(benchmark::State& state) {
  DatagramBuilder b(kMaxDatagram);
  for (int i = 0; i < state.range(0); ++i) b.add(transformSync());
  // Only the first datagram is decoded, so the item count is right only while all N frames fit
  // into kMaxDatagram.
  const auto datagram = b.take().front();
  for (auto _ : state) benchmark::DoNotOptimize(decodeDatagram(datagram));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeBatchedSync)->Arg(1)->Arg(20);

// The server's whole handling of one relayed call in a room of N players, sockets aside.
class CountingTransport : public server::Transport {
 public:
  void send(server::ConnId, int, std::vector<std::uint8_t> d) override { bytes += d.size(); }
  void disconnect(server::ConnId, DisconnectReason) override { ++cut; }
  std::size_t bytes = 0;
  int cut = 0;
};

void BM_ServerRelayCall(benchmark::State& state) {
  CountingTransport t;
  server::ServerOptions o;
  o.maxUsers = 64;
  o.limits.messagesPerSecond = 1e12;  // the bench sends far faster than any client may
  o.limits.messageBurst = 1e12;
  server::ServerCore core(o, t);
  const auto players = static_cast<server::ConnId>(state.range(0));
  for (server::ConnId id = 1; id <= players; ++id) {
    core.connected(id, kProtocolVersion, "bench");
    core.received(id, 0, encode(Hello{"1", "eu"}), 0);
    // Player 1 creates the room and therefore has to come first; the others join it by the same
    // name and password.
    core.received(id, 0, id == 1 ? encode(CreateRoom{"r", "p", true, true, 64, false}) : encode(JoinRoom{"r", "p"}), 0);
  }
  // Spawns the view 100003 that the hit call addresses, so this must precede the calls.
  core.received(1, 0, encode(Instantiate{0, "PP", {}, {}, 0, {100003}}), 0);
  // Sends off the set-up traffic now, so that the first timed pass does not pay for it.
  core.flush();
  const auto call = encode(hitCall());
  double now = 0;
  for (auto _ : state) {
    // The clock passed in moves one microsecond per call, about 1e6 messages a second by the
    // server's reckoning and well below the 1e12 limit set above.
    core.received(1, 0, call, now += 1e-6);
    core.flush();
  }
  // A disconnected client would leave the loop timing something other than a relay, so the result
  // is then discarded.
  if (t.cut) state.SkipWithError("the bench client was cut off");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerRelayCall)->Arg(2)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
