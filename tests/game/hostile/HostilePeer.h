#pragma once
// A hostile member of a room: a client on the real client library whose body template carries
// the same network views as the game's body but sends whatever states the test queues, and who
// sends remote calls of any name, arguments and target to any view it can see.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "engine/core/Catalog.h"
#include "engine/core/World.h"
#include "engine/net/NetworkView.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/PlayerTemplate.h"

namespace game::test {

// Sends the queued states one per send, oldest first; receives nothing.
class ForgedSync : public engine::net::SyncedComponent {
 public:
  std::deque<std::vector<std::uint8_t>> queue;

  void writeSync(std::vector<std::uint8_t>& out) override {
    if (queue.empty()) return;
    out = std::move(queue.front());
    queue.pop_front();
  }
  void readSync(std::span<const std::uint8_t>, double) override {}
};

// The body's views in the game template's hierarchy order: the root (its pose), the model (its
// animator), the model's eleven limbs and the weapon's shot sound in the hand.
inline constexpr int kForgedLimbs = 11;

inline engine::GameObject& buildForgedBody(engine::World& w) {
  engine::GameObject& root = w.createObject(kPlayerTemplateName);
  root.addComponent<engine::net::NetworkView>();
  root.addComponent<ForgedSync>().sendRate = 60;
  engine::GameObject& model = w.createObject("Model", &root.transform());
  model.addComponent<engine::net::NetworkView>();
  model.addComponent<ForgedSync>().sendRate = 60;
  for (int i = 0; i < kForgedLimbs; ++i)
    w.createObject("Limb", &model.transform()).addComponent<engine::net::NetworkView>();
  engine::GameObject& hand = w.createObject("WeaponHold", &model.transform());
  w.createObject("GunSound", &hand.transform()).addComponent<engine::net::NetworkView>();
  return root;
}

// The game's scenes with the forged body in place of the game's.
inline const engine::Catalog& hostileCatalog() {
  static const engine::Catalog catalog = [] {
    engine::Catalog c = gameCatalog();
    c.addTemplate(kPlayerTemplateName, &buildForgedBody);
    return c;
  }();
  return catalog;
}

}  // namespace game::test
