#pragma once
// Position, rotation and scale of a game object, relative to its parent.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform : public Trackable {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const;
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 degrees);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 degrees);
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(Vec3 d) const { return inverse(rotation()) * d; }
  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return inverse(localToWorldMatrix()); }

  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());

  Transform* parent() const { return parent_; }
  // Re-parents this transform. With keepWorldPose the world pose stays; otherwise the local pose
  // stays and the world pose follows the new parent. A parent inside this hierarchy is refused.
  bool setParent(Transform* parent, bool keepWorldPose = true);
  Transform& root();
  bool isChildOf(const Transform& ancestor) const;

  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling() { setSiblingIndex(1 << 30); }
  // A descendant by name; "a/b" walks a path of child names.
  Transform* find(std::string_view path) const;

  // Grows whenever the world pose of this transform may have changed (its own pose, an
  // ancestor's, or its parent). Systems that mirror transforms compare it with what they saw.
  std::uint64_t changeStamp() const;
  // The newest stamp of any transform of the process: when it has not moved, no transform has.
  static std::uint64_t latestStamp();

 private:
  friend class World;
  void touch() { ++version_; }

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  Quat localRotation_ = Quat::identity();
  Vec3 localScale_{1, 1, 1};
  std::uint64_t version_ = 0;
};

}  // namespace engine
