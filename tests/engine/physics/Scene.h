/*
 * Gives each physics test a world of its own, with helpers that fill it and move it on in fixed
 * steps. The helpers create objects in that world and return references, so a test can add further
 * components before it calls steps() or stepUntil(). Queries go through physics(), which finds the
 * simulation belonging to the same world. A logging component can be added to an object to record
 * the notifications it gets, for the test to count or inspect afterwards.
 */
#pragma once
// A small test level on the real physics: a floor, walls, a ramp, and helpers to add bodies.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::test {

// In seconds: 50 steps make one second, so steps(150) simulates three.
constexpr float kStep = 0.02f;

class PhysicsScene : public ::testing::Test {
 protected:
  PhysicsScene() : scope_(world) {}

  // A static box with its top face at `top`.
  GameObject& floor(float top = 0, Vec3 size = {40, 1, 40}) {
    GameObject& o = world.createObject("floor");
    // The position is the box's centre, so it sits half a height below the top: for top 0 and
    // height 1, at y = -0.5.
    o.transform().setPosition({0, top - size.y / 2, 0});
    o.addComponent<BoxCollider>(size);
    return o;
  }
  // Has no Rigidbody, so the box stays put; a test that wants it to move adds one to the returned
  // object.
  GameObject& box(std::string name, Vec3 position, Vec3 size) {
    GameObject& o = world.createObject(std::move(name));
    o.transform().setPosition(position);
    o.addComponent<BoxCollider>(size);
    return o;
  }
  GameObject& ball(Vec3 position, float radius = 0.5f, float mass = 1) {
    GameObject& o = world.createObject("ball");
    o.transform().setPosition(position);
    o.addComponent<SphereCollider>(radius);
    o.addComponent<Rigidbody>().setMass(mass);
    return o;
  }
  // A player-like body: capsule of height 2, radius 0.35, rotation frozen.
  GameObject& capsule(Vec3 position) {
    GameObject& o = world.createObject("capsule");
    o.transform().setPosition(position);
    o.addComponent<CapsuleCollider>(0.35f, 2.0f);
    auto& rb = o.addComponent<Rigidbody>();
    rb.setMass(10);
    rb.setFreezeRotation(true);
    return o;
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step(kStep);
  }
  // Steps until done holds, at most maxSteps fixed steps.
  bool stepUntil(const std::function<bool()>& done, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      world.step(kStep);
    }
    // Asked once more after the last step, so a condition that this step fulfils still counts.
    // With maxSteps 0 this is the only check and the world does not advance.
    return done();
  }
  PhysicsWorld& physics() { return PhysicsWorld::of(world); }

  // Must stay declared before scope_: members are built in this order and destroyed in reverse, so
  // the scope begins and ends while the world is alive.
  World world;

 private:
  WorldScope scope_;
};

}  // namespace engine::test

namespace engine::test {

// Writes every contact and trigger notification it gets.
class ContactLog : public Component {
 public:
  // Trigger notifications fill in `what` and `other` only; the remaining fields keep their
  // defaults.
  struct Entry {
    std::string what;
    std::string other;
    Vec3 relativeVelocity;
    std::size_t points = 0;
    Vec3 normal;
  };
  void onContactBegin(const Contact& c) override { add("begin", c); }
  void onContactStay(const Contact& c) override { add("stay", c); }
  void onContactEnd(const Contact& c) override { add("end", c); }
  void onTriggerEnter(Collider& o) override { entries.push_back({"enter", o.gameObject().name()}); }
  void onTriggerStay(Collider& o) override { entries.push_back({"tstay", o.gameObject().name()}); }
  void onTriggerExit(Collider& o) override { entries.push_back({"exit", o.gameObject().name()}); }

  int count(std::string_view what) const {
    int n = 0;
    for (auto& e : entries) n += e.what == what;
    return n;
  }
  // Returns null when nothing matches. The pointer leads into `entries`, so a later notification
  // can make it dangle; read it before stepping on.
  const Entry* first(std::string_view what) const {
    for (auto& e : entries)
      if (e.what == what) return &e;
    return nullptr;
  }
  std::vector<Entry> entries;

 private:
  // The other object may be gone by the time of the call, which is logged as an empty name. Of the
  // contact points only the first one's normal is kept, or a default one if there are none.
  void add(const char* what, const Contact& c) {
    GameObject* o = c.otherObject.get();
    entries.push_back({what, o ? o->name() : "", c.relativeVelocity, c.points.size(),
                       c.points.empty() ? Vec3{} : c.points[0].normal});
  }
};

}  // namespace engine::test
