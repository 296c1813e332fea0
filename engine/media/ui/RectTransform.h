#pragma once
// The rectangle of a UI element, laid out within its parent's rectangle.
//
// Anchors are points of the parent's rectangle (0..1 on each axis): with both anchors equal the
// element keeps its own size; apart, it stretches with the parent by their distance, plus
// `sizeDelta`. The pivot is the element's own point (0..1) that sits at the anchored position.
// The position lives in the object's transform: the anchored position is the transform's local
// position measured from the anchor point, so code may use either. When an element's rectangle
// changes (size, anchors stretched by a resized parent, pivot), the elements under it keep their
// anchored positions.

#include "engine/core/Component.h"
#include "engine/math/Vec.h"

namespace engine {

class Camera;

// x, y: the lower-left corner; in the element's local space, relative to its pivot.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  constexpr bool operator==(const UiRect&) const = default;
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  // Non-finite values are ignored; anchors and pivot are not clamped (as in layouts that
  // place a child past its parent's edge).
  void setAnchorMin(Vec2 v);
  void setAnchorMax(Vec2 v);
  void setAnchors(Vec2 min, Vec2 max);
  // Moves the rectangle around the transform's position: the element stays where it is drawn.
  void setPivot(Vec2 v);
  void setSizeDelta(Vec2 v);

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // Width and height; sets the size delta for the current anchors.
  Vec2 size() const;
  void setSize(Vec2 size);

  // The rectangle in local space.
  UiRect rect() const;

  // The parent's rectangle (the screen's for a canvas root).
  RectTransform* parentRect() const;

 private:
  Vec2 anchorReference() const;
  Vec2 sizeDeltaFor(Vec2 size) const;  // the size delta that gives `size` with the current anchors
  template <class Change>
  void changeRect(Change&& change);
  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
};

// Converts a screen point into `rect`'s local space on its plane, with the camera of its
// canvas's events (null for a screen overlay). False when the point's ray misses the plane.
bool screenPointToLocalPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* eventCamera, Vec2& local);

}  // namespace engine
