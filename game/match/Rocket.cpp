/*
 * Keeps the flight on the copy: Shoot leaves Launched unset on its own object, while Launch gives
 * the copy its body, collider and fuse. The fixed step does nothing until Launched is set.
 * Contacts and the fuse both raise OnImpact, so listeners must expect it more than once per
 * flight.
 */
#include "game/match/Rocket.h"

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"

namespace game {

const engine::MethodTable* Rocket::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("Shoot", &Rocket::Shoot);
    t.add("Launch", &Rocket::Launch);
    t.add("ShowModel", &Rocket::ShowModel);
    return t;
  }();
  return &table;
}

void Rocket::Shoot() {
  // Hidden before copying, so Launch has to show the copy's model; this one stays hidden until
  // ShowModel.
  if (Model) Model->setEnabled(false);
  engine::GameObject& copy =
      world().instantiate(gameObject(), transform().position(), transform().rotation(), nullptr);
  copy.transform().setParent(nullptr, true);
  if (Rocket* flying = copy.getComponent<Rocket>()) flying->Launch();
}

void Rocket::Launch() {
  // A second call would add another rigid body and fuse.
  if (Launched) return;
  Launched = true;
  auto& body = gameObject().addComponent<engine::Rigidbody>();
  body.setMass(Mass);
  // Discrete checks could let a fast rocket pass through thin colliders between steps.
  body.setCollisionDetection(engine::CollisionDetection::ContinuousDynamic);
  RocketBody = body;
  if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(true);
  if (Model) Model->setEnabled(true);
  gameObject().setLayer(kLaunchedLayer);
  OnLaunch.invoke();
  // VelocityChange ignores Mass, unlike the thrust: a Thrust of 20 on a Mass of 2 accelerates by
  // 10.
  body.addForce(-transform().forward() * LaunchSpeed, engine::ForceMode::VelocityChange);
  startRoutine("RocketFuse", RocketFuseRoutine());
}

void Rocket::ShowModel() {
  if (Model) Model->setEnabled(true);
}

engine::Routine Rocket::RocketFuseRoutine() {
  co_await engine::wait::seconds(FuseSeconds);
  OnImpact.invoke();
}

void Rocket::onFixedUpdate() {
  if (!Launched) return;
  if (engine::Rigidbody* body = RocketBody.get())
    body->addForce(-transform().forward() * Thrust, engine::ForceMode::Force);
}

void Rocket::onContactBegin(const engine::Contact& contact) {
  engine::Collider* other = contact.otherCollider.get();
  engine::log::info(other ? other->gameObject().name() : std::string());
  OnImpact.invoke();
}

}  // namespace game
