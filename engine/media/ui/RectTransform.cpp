#include "engine/media/ui/RectTransform.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"

namespace engine {

namespace {
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void RectTransform::setAnchorMin(Vec2 v) { setAnchors(v, anchorMax_); }
void RectTransform::setAnchorMax(Vec2 v) { setAnchors(anchorMin_, v); }

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  if (!finite(min) || !finite(max)) return;
  const Vec2 position = anchoredPosition();
  const Vec2 keepSize = size();
  anchorMin_ = min;
  anchorMax_ = max;
  setSize(keepSize);
  setAnchoredPosition(position);
}

void RectTransform::setPivot(Vec2 v) {
  if (!finite(v)) return;
  // Keep the rectangle in place: the position moves with the pivot.
  const Vec2 s = size();
  const Vec2 shift{(v.x - pivot_.x) * s.x, (v.y - pivot_.y) * s.y};
  pivot_ = v;
  setAnchoredPosition(anchoredPosition() + shift);
}

void RectTransform::setSizeDelta(Vec2 v) {
  if (finite(v)) sizeDelta_ = v;
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().getComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::anchorReference() const {
  const RectTransform* parent = parentRect();
  if (!parent) return {};
  const UiRect pr = parent->rect();
  const Vec2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
               anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vec2 RectTransform::anchoredPosition() const {
  const Vec3 p = transform().localPosition();
  const Vec2 ref = anchorReference();
  return {p.x - ref.x, p.y - ref.y};
}

void RectTransform::setAnchoredPosition(Vec2 p) {
  if (!finite(p)) return;
  const Vec2 ref = anchorReference();
  const Vec3 old = transform().localPosition();
  transform().setLocalPosition({ref.x + p.x, ref.y + p.y, old.z});
}

Vec2 RectTransform::size() const {
  const RectTransform* parent = parentRect();
  const UiRect pr = parent ? parent->rect() : UiRect{};
  return {pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
          pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

void RectTransform::setSize(Vec2 s) {
  if (!finite(s)) return;
  const RectTransform* parent = parentRect();
  const UiRect pr = parent ? parent->rect() : UiRect{};
  sizeDelta_ = {s.x - pr.width * (anchorMax_.x - anchorMin_.x), s.y - pr.height * (anchorMax_.y - anchorMin_.y)};
}

UiRect RectTransform::rect() const {
  const Vec2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

bool screenPointToLocalPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* eventCamera, Vec2& local) {
  if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
  const Transform& t = rect.transform();
  Ray ray;
  if (eventCamera) {
    ray = eventCamera->screenPointToRay(screenPoint);
  } else {
    // A screen overlay: UI world space is screen pixels, looking into the screen.
    ray.origin = {screenPoint.x, screenPoint.y, t.position().z - 1};
    ray.direction = {0, 0, 1};
  }
  const Vec3 normal = t.rotation() * Vec3::forward();
  const float facing = dot(normal, ray.direction);
  if (std::fabs(facing) < 1e-6f) return false;
  const float distance = dot(t.position() - ray.origin, normal) / facing;
  if (!std::isfinite(distance)) return false;
  const Vec3 p = t.inverseTransformPoint(ray.point(distance));
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  local = {p.x, p.y};
  return true;
}

}  // namespace engine
