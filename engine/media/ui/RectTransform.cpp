/*
 * Computes an element's rectangle from its parent's on demand: size() and rect() cache nothing and
 * climb through the parents, so a stretched element follows a resized parent by itself. Positions
 * do not, because the transform holds them as local coordinates. The setters that alter the
 * rectangle therefore go through changeRect, which notes the anchored positions below the element,
 * applies the change and writes them back. The free function at the end takes a screen point into
 * an element's local space.
 */
#include "engine/media/ui/RectTransform.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"

namespace engine {

namespace {
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

using Placement = std::pair<RectTransform*, Vec2>;

// The anchored positions of the elements under `t`, each parent before its children; an element's
// place depends only on its parent's rectangle, so restoring them in this order is exact.
void collectPlacements(const Transform& t, std::vector<Placement>& out) {
  // A child without a RectTransform is passed over with all that lies under it: an element
  // directly below such a child finds no parent rectangle, so its anchored position does not
  // depend on this one.
  for (Transform* child : t.children())
    if (auto* r = child->gameObject().getComponent<RectTransform>()) {
      out.emplace_back(r, r->anchoredPosition());
      collectPlacements(*child, out);
    }
}
}  // namespace

// Children keep their anchored positions when their parent's rectangle changes, so an element
// anchored to a corner stays at that corner when the screen or its parent is resized.
template <class Change>
void RectTransform::changeRect(Change&& change) {
  const UiRect before = rect();
  if (transform().childCount() == 0) {
    change();
    return;
  }
  // Taken before the change: an anchored position is worked out from the parent's current
  // rectangle, so afterwards the old values could no longer be read.
  std::vector<Placement> placements;
  collectPlacements(transform(), placements);
  change();
  if (rect() == before) return;
  for (auto& [element, anchored] : placements) element->setAnchoredPosition(anchored);
}

void RectTransform::setAnchorMin(Vec2 v) { setAnchors(v, anchorMax_); }
void RectTransform::setAnchorMax(Vec2 v) { setAnchors(anchorMin_, v); }

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  if (!finite(min) || !finite(max)) return;
  const Vec2 position = anchoredPosition();
  const Vec2 keepSize = size();
  changeRect([&] {
    anchorMin_ = min;
    anchorMax_ = max;
    // Must follow the two assignments, as sizeDeltaFor reads the anchors. In a parent 200 wide, a
    // 100 wide element going from anchors 0.5, 0.5 to 0, 1 gets the delta 100 - 200 = -100.
    sizeDelta_ = sizeDeltaFor(keepSize);
  });
  setAnchoredPosition(position);
}

void RectTransform::setPivot(Vec2 v) {
  if (!finite(v)) return;
  // Keep the rectangle in place: the position moves with the pivot.
  if (v == pivot_) return;
  const Vec2 s = size();
  // With width 100 and the pivot going from 0.5 to 0, the left edge goes from -50 to 0 relative to
  // the pivot, and the shift of -50 cancels that.
  const Vec2 shift{(v.x - pivot_.x) * s.x, (v.y - pivot_.y) * s.y};
  changeRect([&] { pivot_ = v; });
  setAnchoredPosition(anchoredPosition() + shift);
}

void RectTransform::setSizeDelta(Vec2 v) {
  if (!finite(v) || v == sizeDelta_) return;
  changeRect([&] { sizeDelta_ = v; });
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  return p ? p->gameObject().getComponent<RectTransform>() : nullptr;
}

Vec2 RectTransform::anchorReference() const {
  const RectTransform* parent = parentRect();
  if (!parent) return {};
  const UiRect pr = parent->rect();
  // Anchors that lie apart are blended by the element's pivot: 0 and 1 with pivot 0.25 give 0.25,
  // which in a parent with x -100 and width 200 is the point -50.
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
  setSizeDelta(sizeDeltaFor(s));
}

Vec2 RectTransform::sizeDeltaFor(Vec2 s) const {
  const RectTransform* parent = parentRect();
  const UiRect pr = parent ? parent->rect() : UiRect{};
  return {s.x - pr.width * (anchorMax_.x - anchorMin_.x), s.y - pr.height * (anchorMax_.y - anchorMin_.y)};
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
  // A plane seen edge-on has no usable crossing, and the division below would blow up. Only the
  // magnitude counts, so an element turned away from the ray still gives a point.
  if (std::fabs(facing) < 1e-6f) return false;
  const float distance = dot(t.position() - ray.origin, normal) / facing;
  if (!std::isfinite(distance)) return false;
  const Vec3 p = t.inverseTransformPoint(ray.point(distance));
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  local = {p.x, p.y};
  return true;
}

}  // namespace engine
