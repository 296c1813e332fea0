/*
 * Finds components by type on one object, down its subtree or up its ancestors, and builds and
 * attaches new ones. The downward searches share visit, which recurses through the transform's
 * children, while the upward one follows parent links. addComponent settles what needs the
 * concrete type, the clone function and the hook mask, then hands a plain Component to attach. The
 * object owns its components, so the pointers and references handed out are borrowed.
 */
#pragma once
// A node of the scene graph: a transform, a name, a tag, a layer, an active flag, children
// and components.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

class GameObject : public Trackable {
 public:
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // Layers are 0 to 31; anything else is ignored.
  void setLayer(int layer);

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  bool destroying() const { return destroying_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args);

  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // This object first, then its descendants depth-first; inactive objects only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  // This object first, then its ancestors.
  template <class T>
  T* getComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  Component& attach(std::unique_ptr<Component> c, std::unique_ptr<Component> (*clone)(const Component&),
                    std::uint8_t hooks);
  template <class F>
  void visit(bool includeInactive, F&& f) const;

  World* world_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool keepAcrossLoads_ = false;
  int sceneIndex_ = -1;
  std::size_t slot_ = 0;  // index in the world's object list
  std::vector<std::unique_ptr<Component>> components_;
};

namespace detail {
// When T does not override a hook, &T::onUpdate names Component's own member and has the type void
// (Component::*)(). Once T or a class between the two declares it, the class in that type changes
// and the bit is set. A T that overrides only onUpdate yields just kHookUpdate.
template <class T>
std::uint8_t hookMaskOf() {
  std::uint8_t m = 0;
  if (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) m |= kHookUpdate;
  if (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
  if (!std::is_same_v<decltype(&T::onFixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
  return m;
}
// The static_cast is unchecked, so c must really be a T. addComponent keeps to this by passing the
// function along with the T it has just made.
template <class T>
std::unique_ptr<Component> cloneOf(const Component& c) {
  return std::make_unique<T>(static_cast<const T&>(c));
}
}  // namespace detail

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
  // A T that cannot be copied keeps a null clone pointer; if constexpr also stops cloneOf<T> from
  // being instantiated, which would not compile.
  if constexpr (std::is_copy_constructible_v<T>) clone = &detail::cloneOf<T>;
  return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...), clone, detail::hookMaskOf<T>()));
}

// dynamic_cast also matches classes derived from T, and T may be an interface that the component
// implements beside Component. Among several matches the first in components_ wins.
template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t) out.push_back(t);
  return out;
}

// A false from f prunes only the subtree below that object; siblings are still visited, so f must
// cope with further calls. Without includeInactive an object that is not active in the hierarchy
// ends its branch, so starting from one visits nothing.
template <class F>
void GameObject::visit(bool includeInactive, F&& f) const {
  if (!includeInactive && !activeInHierarchy_) return;
  if (!f(*this)) return;
  for (Transform* child : transform_.children()) child->gameObject().visit(includeInactive, f);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  visit(includeInactive, [&](const GameObject& o) {
    // Keeps the first hit, since the walk can still reach siblings after it and they would
    // overwrite found.
    if (!found) found = o.getComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  visit(includeInactive, [&](const GameObject& o) {
    for (T* t : o.getComponents<T>()) out.push_back(t);
    return true;
  });
  return out;
}

// Inactive objects are searched too, unlike in the downward searches by default.
template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}

// owner_ is used without a check, so the component must already have an owner.
template <class T>
T* Component::getComponent() const {
  return owner_->getComponent<T>();
}

}  // namespace engine
