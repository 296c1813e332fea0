/*
 * Sets up game objects and takes ownership of their components, leaving activation and the
 * registering of components to the world.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
  // A layer outside 0 to 31 is ignored and the old one stays.
  if (layer >= 0 && layer < 32) layer_ = layer;
}

void GameObject::setActive(bool active) { world_->setActive(*this, active); }

Component& GameObject::attach(std::unique_ptr<Component> c, std::unique_ptr<Component> (*clone)(const Component&),
                              std::uint8_t hooks) {
  // Taken before the move below, which leaves c null.
  Component& ref = *c;
  ref.owner_ = this;
  ref.clone_ = clone;
  ref.hooks_ = hooks;
  components_.push_back(std::move(c));
  world_->attachComponent(ref);
  return ref;
}

}  // namespace engine
