#pragma once
// A viewport onto a larger content rectangle. Dragging moves the content along the enabled
// axes within its bounds; the normalised position is 0 at the left or bottom edge of the
// content and 1 at the right or top.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/input/Pointer.h"

namespace engine {

class RectTransform;

class ScrollView : public Component, public PointerHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // null: the scroll view's own rectangle
  bool horizontal = true;
  bool vertical = true;

  float horizontalNormalizedPosition() const { return normalized(0); }
  float verticalNormalizedPosition() const { return normalized(1); }
  void setHorizontalNormalizedPosition(float v) { setNormalized(0, v); }
  void setVerticalNormalizedPosition(float v) { setNormalized(1, v); }

  void pointerDrag(const PointerEvent& e) override;

 private:
  RectTransform* view() const;
  // The content's rectangle in the viewport's space; false without content.
  bool bounds(float& viewMin, float& viewSize, float& contentMin, float& contentSize, int axis) const;
  float normalized(int axis) const;
  void setNormalized(int axis, float v);
};

}  // namespace engine
