#pragma once
// Clients in a room of the real server, each with its own arsenal in the weapon view of its body:
// reaching the guns, holding and tapping the match's keys through the scripted input, and
// aiming a body's view at a point.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/Quat.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "game/match/Gun.h"
#include "game/match/WeaponController.h"
#include "game/match/WeaponSwitching.h"
#include "tests/game/support/GamePeers.h"

namespace game::test {

enum Weapon { kRifle = 0, kPistol = 1, kSniper = 2, kKnife = 3, kLauncher = 4 };

class ArsenalTest : public GameTest {
 protected:
  WeaponSwitching& switcher(Client& c) {
    WeaponSwitching* s = c.in([] { return WeaponSwitching::Instance(); });
    EXPECT_NE(s, nullptr);
    return *s;
  }
  Gun& gun(Client& c, int weapon) { return *switcher(c).Guns.at(static_cast<std::size_t>(weapon)); }
  engine::ScriptedInput& script(Client& c) { return engine::Input::of(c.world).script(); }
  double now(Client& c) { return c.world.time().time; }

  // Taps a key in the next frame.
  void tap(Client& c, engine::KeyCode key) { script(c).press(key, c.world.time().unscaledTime); }
  void hold(Client& c, engine::KeyCode key) { script(c).hold(key, c.world.time().unscaledTime); }
  void release(Client& c, engine::KeyCode key) { script(c).release(key, c.world.time().unscaledTime); }
  // One frame with E held, then E up again.
  void fireOnce(Client& c) {
    hold(c, engine::KeyCode::E);
    frames(1);
    release(c, engine::KeyCode::E);
  }
  void switchTo(Client& c, int weapon) {
    c.in([&] { switcher(c).SwitchWeapon(weapon, true); });
    frames(1);
  }

  engine::Transform& camera(Client& c) {
    return *localBody(c)->transform().find("ViewObject/Camera");
  }
  // Stands the client's body at `at` and turns its view (body yaw, head pitch) onto `target`.
  void standAndAim(Client& c, engine::Vec3 at, engine::Vec3 target) {
    NetworkPlayer& body = *localBody(c);
    c.in([&] {
      body.transform().setPosition(at);
      if (body.RootBody) body.RootBody->setVelocity({});
    });
    aimAt(c, target);
  }
  void aimAt(Client& c, engine::Vec3 target) {
    NetworkPlayer& body = *localBody(c);
    c.in([&] {
      PlayerMovementController& controller = *body.Controller;
      const engine::Vec3 eye = body.transform().position() + engine::Vec3{0, 1.6f, 0};
      const engine::Vec3 d = target - eye;
      const float yaw = std::atan2(d.x, d.z) * engine::kRad2Deg;
      const float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::kRad2Deg;
      const engine::Quat bodyTurn = engine::fromEuler(0, yaw, 0);
      const engine::Quat headTurn = engine::fromEuler(pitch, 0, 0);
      body.transform().setRotation(bodyTurn);
      controller.Head->transform().setLocalRotation(headTurn);
      controller.Look.BodyTargetRotation = bodyTurn;
      controller.Look.HeadTargetRotation = headTurn;
    });
  }
  // Spread and its recovery out of the way, so a shot goes exactly along the view.
  void steady(Gun& g) {
    g.MinSpread = 0;
    g.Spread = 0;
  }

  Client& alone() {
    Client& a = addClient("Alice");
    EXPECT_TRUE(enterRoom(a));
    frames(2);
    return a;
  }
  // A kick under way, or already done: the room is left.
  bool kicked(Client& c) {
    return !c.net.inRoom() || c.in([] {
      NetworkRoom* room = NetworkRoom::Instance();
      return !room || room->Kicking();
    });
  }
};

}  // namespace game::test
