#pragma once
// A value between a minimum and a maximum, dragged from left to right along the slider's
// rectangle. Every change of the range keeps the value inside it, so the order of setting
// matters: the maximum before the value lets a value above the old maximum through.

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "engine/media/input/Pointer.h"

namespace engine {

class Slider : public Component, public PointerHandler {
 public:
  bool interactable = true;
  bool wholeNumbers = false;
  SceneEvent<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  float value() const { return value_; }
  // Non-finite values are ignored.
  void setMinValue(float v);
  void setMaxValue(float v);
  void setValue(float v);
  // 0 at the minimum, 1 at the maximum.
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void pointerDown(const PointerEvent& e) override;
  void pointerDrag(const PointerEvent& e) override;

 private:
  void assign(float v);
  void dragTo(Vec2 screenPoint);
  float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace engine
