/*
 * Gathers mouse movement and recoil in two target rotations and eases the body and head towards
 * them. Shoot and RandomKick change just the targets, so a kick becomes visible through later
 * UpdateLook calls. InitTargets has to come first, or the view would swing towards the identity
 * rotation.
 */
#include "game/match/MouseLook.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/media/input/Input.h"

namespace game {

using engine::Quat;
using engine::Vec3;

namespace {
// A turn that is not a finite number is no turn: it would leave the targets NaN for good.
float finiteOr0(float degrees) { return std::isfinite(degrees) ? degrees : 0.0f; }
Quat pitch(float degrees) { return engine::angleAxis(finiteOr0(degrees), Vec3::right()); }
Quat yaw(float degrees) { return engine::angleAxis(finiteOr0(degrees), Vec3::up()); }
}  // namespace

void MouseLook::InitTargets(const engine::Transform& body, const engine::Transform& head) {
  BodyTargetRotation = body.localRotation();
  HeadTargetRotation = head.localRotation();
}

void MouseLook::UpdateLook(engine::Transform& body, engine::Transform& head) {
  engine::World& world = body.gameObject().world();
  const engine::Input& input = engine::Input::of(world);
  const float yawDeg = input.getAxis("Mouse X") * Sensitivity;
  const float pitchDeg = input.getAxis("Mouse Y") * Sensitivity;
  BodyTargetRotation = BodyTargetRotation * yaw(yawDeg);
  // A negative pitch raises the view, so moving the mouse up looks up.
  HeadTargetRotation = HeadTargetRotation * pitch(-pitchDeg);
  HeadTargetRotation = ClampPitch(HeadTargetRotation);
  // At 60 frames a second t is 0.3; from frames of 1/18 second upwards the clamp holds it at 1, so
  // the view cannot overshoot.
  const float t = engine::clamp01(kSmoothing * world.time().deltaTime);
  body.setLocalRotation(engine::slerp(body.localRotation(), engine::normalized(BodyTargetRotation), t));
  head.setLocalRotation(engine::slerp(head.localRotation(), engine::normalized(HeadTargetRotation), t));
}

// With w scaled to 1, x is the tangent of half the pitch. A pitch of 100 degrees gives x = 1.19,
// is clamped to 85 and is stored again as tan(42.5) = 0.92.
Quat MouseLook::ClampPitch(Quat q) {
  // A half turn (w = 0) has no pitch to clamp; leave it rather than divide by zero.
  if (q.w == 0) return q;
  q.x /= q.w;
  q.y /= q.w;
  q.z /= q.w;
  q.w = 1;
  float angle = 2 * std::atan(q.x) * engine::kRad2Deg;
  angle = engine::clamp(angle, -kPitchLimit, kPitchLimit);
  q.x = std::tan(angle * 0.5f * engine::kDeg2Rad);
  return q;
}

void MouseLook::Shoot(float kick) {
  HeadTargetRotation = HeadTargetRotation * pitch(-kick);
  const float r = engine::World::current().random().range(-kick, kick);
  BodyTargetRotation = BodyTargetRotation * yaw(r * 0.5f);
}

void MouseLook::SetCursorLock(bool locked) {
  LockCursor = locked;
  engine::Input::current().lockCursor(locked);
}

// Unlike Shoot, this can pitch the view down as well as up.
void MouseLook::RandomKick(float k) {
  engine::Random& random = engine::World::current().random();
  HeadTargetRotation = HeadTargetRotation * pitch(random.range(-k, k));
  BodyTargetRotation = BodyTargetRotation * yaw(random.range(-k, k));
}

}  // namespace game
