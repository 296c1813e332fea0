/*
 * Turns a hit's damage into lost health, a shorter drip interval and blood on the ground. B splits
 * by ownership: the owner's copy goes through ApplyBloodDamage into Bleed, which restarts itself,
 * while other copies shorten their interval and run go. Both paths first stop the pending routine
 * by name and start a new one at the end of the frame. DripInterval links it all: hits lower it,
 * drips raise it and ResetBlood puts it back to 10.
 */
#include "game/match/NetworkLimb.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/BloodDecal.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"

namespace game {

namespace {

constexpr const char* kBloodTag = "Blood";
constexpr float kDripLength = 100;
constexpr float kDripHealthLoss = 0.035f;
constexpr float kStopInterval = 10;

// A copy of an inactive template, made active at its place.
engine::GameObject& placeCopy(engine::World& w, const engine::GameObject& original, engine::Vec3 at, engine::Quat rotation) {
  engine::GameObject& copy = w.instantiate(original, at, rotation);
  copy.setActive(true);
  return copy;
}

}  // namespace

const engine::MethodTable* NetworkLimb::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    t.add("B", &NetworkLimb::B, engine::kRemote);
    t.addRoutine("RestartBleed", &NetworkLimb::RestartBleed);
    t.addRoutine("RestartRemoteDrip", &NetworkLimb::RestartRemoteDrip);
    t.addRoutine("Bleed", &NetworkLimb::Bleed);
    t.addRoutine("go", &NetworkLimb::go);
    return t;
  }();
  return &table;
}

void NetworkLimb::onCreate() {
  // Nothing reads the flag: a disabled copy still takes hits and runs its routines.
  setEnabled(isOwnersCopy());
  Blood = MaxBlood;
}

bool NetworkLimb::isOwnersCopy() const { return View && View->isMine(); }

void NetworkLimb::B(float damage) {
  // Written as a negated comparison so that NaN is refused too; infinity falls to the second test.
  if (!(damage > 0) || !std::isfinite(damage)) return;
  damage = std::min(damage, MaxDamage);
  if (isOwnersCopy()) {
    NetworkPlayer* body = Player.get();
    if (!body || body->IsSpawnProtected()) return;
    // The spread is applied after the cap: a damage of 50 becomes 45 to 55, and a capped 300 can
    // reach 330.
    ApplyBloodDamage(damage * world().random().range(0.9f, 1.1f));
    if (body->BodyAudio && body->HitClip) body->BodyAudio->playOneShot(body->HitClip, 2);
    return;
  }
  // With a BleedFactor of 1, a damage of 10 takes 1 + 5 off the interval, so 10 seconds become 4.
  DripInterval = std::max(DripInterval - (1 + damage * 0.5f * BleedFactor), 0.0f);
  startRoutine("RestartRemoteDrip", RestartRemoteDrip());
}

// Health has to be lowered before CheckHealth, which updates the bar and may start the death.
// Bleeding restarts even then and goes on until ResetBlood, but CheckHealth ignores a body that is
// already dead.
void NetworkLimb::ApplyBloodDamage(float damage) {
  NetworkPlayer* body = Player.get();
  const float interval = DripInterval - (1 + damage * 0.5f * BleedFactor);
  DripInterval = interval;
  if (body) {
    body->Health -= HealthFactor * damage;
    body->PlayHitReaction();
  }
  if (interval < 0) DripInterval = 0;
  Blood -= damage;
  showBlood();
  if (body) body->CheckHealth();
  startRoutine("RestartBleed", RestartBleed());
}

void NetworkLimb::ResetBlood() {
  if (isOwnersCopy()) {
    // This also ends a RestartBleed still waiting for the end of the frame, which would otherwise
    // set the limb bleeding again after the reset.
    stopAllRoutines();
    DripInterval = kStopInterval;
    Blood = MaxBlood;
    showBlood();
    return;
  }
  DripInterval = kStopInterval;
  stopRoutines("go");
}

void NetworkLimb::ShortenRemoteDrip(float amount) {
  if (!std::isfinite(amount)) return;
  DripInterval = std::max(DripInterval - amount * 0.5f * BleedFactor, 0.0f);
  startRoutine("RestartRemoteDrip", RestartRemoteDrip());
}

engine::Color NetworkLimb::GetBloodColor(float position) const { return BloodGradient.evaluate(position); }

void NetworkLimb::showBlood() {
  if (BloodIndicator) BloodIndicator->color = BloodGradient.evaluate(Blood / MaxBlood);
}

engine::Routine NetworkLimb::RestartBleed() {
  stopRoutines("Bleed");
  co_await engine::wait::endOfFrame();
  startRoutine("Bleed", Bleed());
}

engine::Routine NetworkLimb::RestartRemoteDrip() {
  stopRoutines("go");
  co_await engine::wait::endOfFrame();
  startRoutine("go", go());
}

// Casts a ray downwards, tilted by up to 5 degrees at random so that drips scatter around the
// limb. Landing on an existing decal enlarges it instead of stacking another on top.
void NetworkLimb::drip() {
  NetworkPlayer* body = Player.get();
  if (!body) return;
  engine::World& w = world();
  engine::Random& random = w.random();
  const engine::Quat down = engine::lookRotation(engine::Vec3::down(), engine::Vec3::up());
  const engine::Quat r = random.rotationUniform();
  const float a = random.range(0.0f, 5.0f);
  const engine::Vec3 direction = engine::rotateTowards(down, r, a) * engine::Vec3::forward();
  engine::RaycastHit hit;
  if (!engine::PhysicsWorld::of(w).raycast(transform().position(), direction, hit, kDripLength, body->BloodMask))
    return;
  engine::GameObject* target = hit.object.get();
  if (!target) return;
  if (target->tag() == kBloodTag) {
    // A surface tagged as blood without its decal is treated as any other surface.
    if (auto* decal = target->getComponent<BloodDecal>()) {
      decal->Grow();
      return;
    }
  }
  if (engine::GameObject* original = body->BloodDecalTemplate.get())
    placeCopy(w, *original, hit.point, engine::fromToRotation(engine::Vec3::forward(), hit.normal));
}

// One drip and its health loss, after which the routine starts its own successor. The interval
// grows a little each time, for example from 4 to 4.025, and bleeding stops once it reaches 10.
// From an interval of 0 that takes about 480 drips.
engine::Routine NetworkLimb::Bleed() {
  // The extra 0.1 keeps a gap between drips when the interval is 0.
  const double pause = DripInterval + 0.1f;
  co_await engine::wait::seconds(pause);
  drip();
  NetworkPlayer* body = Player.get();
  if (!body) co_return;
  const float before = body->Health;
  body->Health -= kDripHealthLoss;
  DripInterval += (DripInterval + 1) * 0.005f;
  body->CheckHealth();
  // Started before the wait below, so the next pause runs alongside the health comparison instead
  // of being delayed by it.
  if (DripInterval < kStopInterval) startRoutine("Bleed", Bleed());
  co_await engine::wait::seconds(0.2);
  // The loss can only have been lost to tampering where it could take effect at all: a health
  // that is not finite, or too large for the loss to change it, passes.
  const bool couldChange = std::isfinite(before) && before - kDripHealthLoss != before;
  // The player may have been destroyed during the wait, so the pointer is fetched again.
  body = Player.get();
  if (!body || !couldChange || body->Health != before) co_return;
  if (GameManager* manager = GameManager::Instance()) manager->Leave();
}

engine::Routine NetworkLimb::go() {
  const double pause = DripInterval + 0.1f;
  co_await engine::wait::seconds(pause);
  drip();
  DripInterval = DripInterval + (DripInterval * 10) * 0.0001f;
  if (DripInterval < 0) startRoutine("go", go());
}

}  // namespace game
