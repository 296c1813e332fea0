#pragma once
// Bodies in a room of the real server, hit through their limbs' views as a gun would, with
// helpers that read a body's limbs and step game time.

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "engine/media/audio/AudioSystem.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/BloodDecal.h"
#include "game/match/NetworkLimb.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {

class HealthTest : public GameTest {
 protected:
  static NetworkLimb& limbOf(NetworkPlayer& body, std::size_t i) {
    return *body.BodyRenderers.at(i)->gameObject().getComponent<NetworkLimb>();
  }
  // `sender` sends "B" through its copy of limb i of `owner`'s body, to every client through the
  // server, as a gun's hit does.
  void hit(Client& sender, Client& owner, std::size_t i, float damage) {
    NetworkPlayer* copy = bodyOf(sender, owner);
    ASSERT_NE(copy, nullptr);
    sender.in([&] { limbOf(*copy, i).View->rpc("B", engine::net::CallTarget::AllViaServer, damage); });
  }
  // Waits of several game seconds (a respawn, a drip) with several worlds take a while on a
  // loaded machine under the sanitizers: a wall limit to match.
  bool until(const std::function<bool()>& done) {
    engine::StepOptions o;
    o.wallLimit = std::chrono::seconds(120);
    return engine::stepUntil(worlds(), done, o);
  }
  // Steps game time, every client in turn, in frames of dt.
  void seconds(double s, float dt = 1.0f / 60) {
    engine::StepOptions o;
    o.dt = dt;
    engine::stepFrames(worlds(), static_cast<int>(std::ceil(s / dt)), o);
  }
  double timeOf(Client& c) { return c.world.time().time; }
  bool inRoom(Client& c) { return c.net.inRoom(); }
  int playsOf(Client& c, const std::string& clip) {
    int n = 0;
    for (const auto& p : c.audio->log()) n += p.clip == clip;
    return n;
  }
  // Every decal that drips left in a world.
  int decals(Client& c) {
    return c.in([&] {
      int n = 0;
      for (auto* d : c.world.findAll<BloodDecal>()) n += d->gameObject().activeInHierarchy();
      return n;
    });
  }
};

}  // namespace game::test
