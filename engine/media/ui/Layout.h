#pragma once
// Layouts that place the children of an element in a line: a vertical one for lists, a
// horizontal one for strips of icons. They run when the canvases update, children's first.

#include "engine/core/Component.h"

namespace engine {

struct UiPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  UiPadding padding;
  float spacing = 0;
  // Children take the element's full breadth across the line (width of a vertical list).
  bool stretchAcross = true;
  // The element grows or shrinks along the line to fit its children (a scroll view's content).
  bool fitToChildren = true;

  void applyLayout();

 protected:
  explicit LayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  bool vertical_;
};

// Active children from the top down; the first child at the top.
class VerticalLayout : public LayoutGroup {
 public:
  VerticalLayout() : LayoutGroup(true) {}
};

// Active children from left to right.
class HorizontalLayout : public LayoutGroup {
 public:
  HorizontalLayout() : LayoutGroup(false) {}
};

}  // namespace engine
