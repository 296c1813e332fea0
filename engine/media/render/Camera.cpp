/*
 * Maps between screen pixels and world space for a perspective camera, and keeps the list of
 * enabled cameras in which the main one is searched. Both mappings read the world's Screen size
 * and the vertical field of view, and must keep using the same scale to stay inverse to each
 * other.
 */
#include "engine/media/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/media/EnabledList.h"
#include "engine/math/Quat.h"

namespace engine {

namespace {
const std::size_t kScreenSlot = World::allocateSlot();
const EnabledList<Camera> cameras;

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}  // namespace

Screen& screen(World& world) { return world.slot<Screen>(kScreenSlot); }

void Camera::setFieldOfView(float degrees) {
  // Clamping would let NaN through, as comparisons with it are false; infinities end at the
  // limits.
  if (std::isnan(degrees)) return;
  fieldOfView_ = std::clamp(degrees, 0.01f, 179.0f);
}

float Camera::aspect() const {
  const Screen& s = screen(world());
  return s.height > 0 && s.width > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Ray Camera::screenPointToRay(Vec2 p) const {
  const Screen& s = screen(world());
  float w = static_cast<float>(std::max(1, s.width));
  float h = static_cast<float>(std::max(1, s.height));
  float tanHalf = std::tan(fieldOfView_ * 0.5f * kDegToRad);
  float nx = isFinite(p.x) ? 2.0f * p.x / w - 1.0f : 0.0f;
  float ny = isFinite(p.y) ? 2.0f * p.y / h - 1.0f : 0.0f;
  // A point at depth 1: at 1280x720 and 60 degrees, pixel (1280, 360) gives nx 1, ny 0 and local
  // about (1.03, 0, 1).
  Vec3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
  Quat rot = transform().rotation();
  // Scaling local before it is normalized puts the origin on the near plane, at local z equal to
  // nearClip.
  return {transform().position() + rot * (local * nearClip), normalized(rot * local)};
}

Vec3 Camera::worldToScreenPoint(Vec3 point) const {
  const Screen& s = screen(world());
  Vec3 local = inverse(transform().rotation()) * (point - transform().position());
  float tanHalf = std::tan(fieldOfView_ * 0.5f * kDegToRad);
  if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
  // Behind the camera the negative z mirrors x and y, so callers need to check z before using
  // them.
  float nx = local.x / (local.z * tanHalf * aspect());
  float ny = local.y / (local.z * tanHalf);
  return {(nx + 1.0f) * 0.5f * static_cast<float>(s.width), (ny + 1.0f) * 0.5f * static_cast<float>(s.height), local.z};
}

void Camera::onEnable() { cameras.add(*this); }
void Camera::onDisable() { cameras.remove(*this); }
std::vector<Camera*> Camera::all(World& world) { return cameras.of(world); }
void Camera::all(World& world, std::vector<Camera*>& out) { cameras.of(world, out); }

Camera* Camera::main(World& world) {
  for (Camera* c : all(world))
    if (c->gameObject().compareTag(kMainCameraTag)) return c;
  return nullptr;
}

}  // namespace engine
