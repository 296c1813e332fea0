#include "engine/media/ui/Layout.h"

#include "engine/core/World.h"
#include "engine/media/ui/RectTransform.h"

namespace engine {

void LayoutGroup::applyLayout() {
  auto* self = getComponent<RectTransform>();
  if (!self) return;
  std::vector<RectTransform*> items;
  for (Transform* c : transform().children())
    if (c->gameObject().activeSelf())
      if (auto* r = c->gameObject().getComponent<RectTransform>()) items.push_back(r);

  // Length along the line first, so that the element's own rectangle is final before placing.
  float along = vertical_ ? padding.top + padding.bottom : padding.left + padding.right;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Vec2 s = items[i]->size();
    along += (vertical_ ? s.y : s.x) + (i > 0 ? spacing : 0);
  }
  if (fitToChildren) {
    Vec2 size = self->size();
    (vertical_ ? size.y : size.x) = along;
    self->setSize(size);
  }

  const UiRect r = self->rect();
  float cursor = 0;
  for (RectTransform* item : items) {
    Vec2 s = item->size();
    // Anchored at the element's top-left corner, so the element's own size never moves it.
    item->setAnchors({0, 1}, {0, 1});
    if (stretchAcross) {
      (vertical_ ? s.x : s.y) = vertical_ ? r.width - padding.left - padding.right
                                          : r.height - padding.top - padding.bottom;
      item->setSize(s);
    }
    const Vec2 pivot = item->pivot();
    Vec2 topLeft;
    if (vertical_)
      topLeft = {padding.left, -(padding.top + cursor)};
    else
      topLeft = {padding.left + cursor, -padding.top};
    item->setAnchoredPosition({topLeft.x + pivot.x * s.x, topLeft.y - (1 - pivot.y) * s.y});
    cursor += (vertical_ ? s.y : s.x) + spacing;
  }
}

}  // namespace engine
