/*
 * Creates UI objects in the world and hands back references, so callers can set more properties or
 * use an object as a parent. Labels and buttons are laid out through element, while cover does its
 * own layout because it stretches. The builder keeps only a reference to the world, which must
 * outlive it.
 */
#pragma once
// Builds the menus' UI elements under a canvas: rectangles by anchor, size and
// position, covers, labels and buttons.

#include <string>

#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/RectTransform.h"

namespace game {

// Builds UI elements under one canvas: rectangles by anchor, size and position.
class UiBuilder {
public:
  explicit UiBuilder(engine::World &world) : world_(world) {}

  engine::GameObject &element(const std::string &name,
                              engine::GameObject *parent, engine::Vec2 anchor,
                              engine::Vec2 size, engine::Vec2 position) {
    engine::GameObject &o =
        world_.createObject(name, parent ? &parent->transform() : nullptr);
    auto &rect = o.addComponent<engine::RectTransform>();
    // Both anchors sit on one point, so the size delta is the full size and the position is an
    // offset from that point: anchor {0.5, 1} with position {0, -30} lies 30 units below the
    // parent's top edge.
    rect.setAnchors(anchor, anchor);
    rect.setSizeDelta(size);
    rect.setAnchoredPosition(position);
    return o;
  }
  // Covers its parent.
  engine::GameObject &cover(const std::string &name, engine::GameObject *parent,
                            engine::Color color) {
    engine::GameObject &o = world_.createObject(name, &parent->transform());
    auto &rect = o.addComponent<engine::RectTransform>();
    // Anchors at opposite corners with no size delta make the rectangle follow its parent's size.
    // The parent is dereferenced above, so unlike in element it must not be null.
    rect.setAnchors({0, 0}, {1, 1});
    rect.setSizeDelta({0, 0});
    o.addComponent<engine::Image>().color = color;
    return o;
  }
  engine::Text &label(const std::string &name, engine::GameObject *parent,
                      engine::Vec2 anchor, engine::Vec2 size,
                      engine::Vec2 position, std::string text,
                      int fontSize = 18) {
    auto &t = element(name, parent, anchor, size, position)
                  .addComponent<engine::Text>();
    t.setText(std::move(text));
    t.fontSize = fontSize;
    return t;
  }
  // A button: an image that takes presses, with a label child.
  engine::Button &button(const std::string &name, engine::GameObject *parent,
                         engine::Vec2 anchor, engine::Vec2 size,
                         engine::Vec2 position, std::string text,
                         engine::Text **labelOut = nullptr) {
    engine::GameObject &o = element(name, parent, anchor, size, position);
    o.addComponent<engine::Image>().color = engine::Color{0.2f, 0.2f, 0.25f, 1};
    auto &b = o.addComponent<engine::Button>();
    // The label is as large as the button and centred on it; labelOut lets the caller change the
    // caption later.
    engine::Text &l =
        label(name + "Label", &o, {0.5f, 0.5f}, size, {0, 0}, std::move(text));
    if (labelOut)
      *labelOut = &l;
    return b;
  }

private:
  engine::World &world_;
};

} // namespace game
