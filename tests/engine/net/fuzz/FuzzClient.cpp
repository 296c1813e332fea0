// Fuzz entry point of the multiplayer client core: a hostile service's datagrams, without
// sockets. The client is first taken into a room beside one other player with a body, so that
// the input reaches the room's handling (players, instantiation, calls, sync); the input then
// interleaves datagrams, disconnects and the local player's own actions, frame by frame.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkClient.h"
#include "engine/net/NetworkView.h"
#include "engine/net/TransformSync.h"
#include "tests/engine/net/RecordingTransport.h"

namespace {

using namespace engine;
using namespace engine::net;

// Remote-callable methods of every kind of argument.
class Target : public Component {
 public:
  void Hit(float) {}
  void Own(int) {}
  void Say(std::string, int) {}
  void Flag(bool) {}
  // A call that ends the room while calls run.
  void Quit() { world().system<NetworkClient>()->leaveRoom(true); }
  const MethodTable* methods() const override {
    static const MethodTable table = [] {
      MethodTable t;
      t.add("Hit", &Target::Hit, kRemote);
      t.add("Own", &Target::Own, kRemote | kOwnerOnly);
      t.add("Say", &Target::Say, kRemote);
      t.add("Flag", &Target::Flag, kRemote);
      t.add("Quit", &Target::Quit, kRemote);
      return t;
    }();
    return &table;
  }
};

const Catalog& catalog() {
  static const Catalog c = [] {
    Catalog k;
    k.addTemplate("Body", [](World& w) -> GameObject& {
      auto& root = w.createObject("Body");
      root.addComponent<NetworkView>();
      root.addComponent<Target>();
      root.addComponent<TransformSync>();
      auto& limb = w.createObject("Limb", &root.transform());
      limb.addComponent<NetworkView>();
      limb.addComponent<Target>();
      return root;
    });
    for (int index : {1, 2})
      k.addScene(index, "scene", [](World& w) {
        auto& chat = w.createObject("Chat");
        chat.addComponent<NetworkView>().setViewId(5);
        chat.addComponent<Target>();
      });
    return k;
  }();
  return c;
}

void fuzzClientCore(std::span<const std::uint8_t> data) {
  using namespace engine::net::proto;
  engine::ScopedLogCapture quiet;
  auto wire = std::make_shared<test::Wire>();
  World world(WorldOptions{&catalog(), nullptr, 5, "fuzz"});
  NetworkClient& net = world.addSystem<NetworkClient>(world, std::make_unique<test::RecordingTransport>(wire));
  WorldScope scope(world);
  world.loadSceneNow(1);
  net.settings().serverAddress = "service:1";
  net.setNickname("me");
  net.connectUsingSettings();
  wire->connected();
  wire->message(Welcome{7});
  world.step(0.02f);
  net.joinLobby();
  net.joinRoom("r");
  world.step(0.02f);
  wire->message(Joined{"r", 8, 1, {{1, "me", ""}, {2, "other", "u"}}});
  wire->message(Instantiate{2, "Body", {}, {0, 0, 0, 1}, 0, {200001, 200002}});
  world.step(0.02f);

  // Then chunks of [head][length u16][bytes]: the head's bits 0-1 pick a datagram on the
  // reliable channel (0), one on the sync channel (1), a local action named by the first byte
  // (2) or a disconnect with the first byte as reason (3); bit 2 set holds the frame back.
  std::size_t pos = 0;
  while (pos + 3 <= data.size()) {
    const std::uint8_t head = data[pos];
    const std::size_t len = std::min<std::size_t>(data[pos + 1] | (data[pos + 2] << 8), data.size() - pos - 3);
    const auto chunk = data.subspan(pos + 3, len);
    pos += 3 + len;
    const std::uint8_t first = chunk.empty() ? 0 : chunk[0];
    switch (head & 3) {
      case 0: wire->datagram({chunk.begin(), chunk.end()}, kReliableChannel); break;
      case 1: wire->datagram({chunk.begin(), chunk.end()}, kSyncChannel); break;
      case 2:
        switch (first % 8) {
          case 0: net.instantiate("Body", {1, 0, 1}, Quat::identity()); break;
          case 1:
            if (NetworkView* v = net.findView(5)) v->rpc("Say", static_cast<CallTarget>(first % kCallTargetCount), std::string("x"), 1);
            break;
          case 2: net.leaveRoom(first & 0x10); break;
          case 3: net.joinRoom("r"); break;
          case 4: net.createRoom("r2", {true, true, static_cast<std::uint8_t>(first), true}); break;
          case 5:
            net.disconnect();
            net.connectUsingSettings();
            wire->connected();
            break;
          case 6: net.loadScene(1 + (first & 1)); break;
          default:
            if (NetworkView* v = net.findView(5)) net.removeBufferedCalls(*v, first & 0x10 ? "Say" : "");
            break;
        }
        break;
      default: wire->disconnected(static_cast<DisconnectReason>(first)); break;
    }
    if (!(head & 4)) world.step(0.02f);
  }
  world.step(0.02f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzClientCore({data, size});
  return 0;
}
