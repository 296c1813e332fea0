#pragma once
// The base of every behaviour attached to a game object.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FrameOrder.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class GameObject;
class MethodTable;
class Transform;
class World;
struct Contact;

// Which per-frame hooks a component class overrides; only those are called each frame.
constexpr std::uint8_t hookBit(Hook h) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(h)); }
enum HookMask : std::uint8_t {
  kHookUpdate = hookBit(Hook::Update),
  kHookLateUpdate = hookBit(Hook::LateUpdate),
  kHookFixedUpdate = hookBit(Hook::FixedUpdate),
};

class Component : public Trackable {
 public:
  Component() = default;
  // Copies carry the settings of the original, not its identity, owner or routines.
  Component(const Component& other) : Trackable(), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool created() const { return created_; }

  template <class T>
  T* getComponent() const;

  // Routines. The first step runs inside the call.
  RoutineId startRoutine(Routine routine) { return startRoutine({}, std::move(routine)); }
  RoutineId startRoutine(std::string name, Routine routine);
  // Starts a routine registered in the method table under that name, with one integer argument.
  bool startRoutine(std::string_view name, int argument);
  void stopRoutine(RoutineId id);
  void stopRoutines(std::string_view name);
  void stopAllRoutines();
  int runningRoutines(std::string_view name = {}) const;

  // Repeating calls of a registered method of this component, by name, in game time.
  void invokeRepeating(std::string_view method, float firstDelay, float period);
  void invoke(std::string_view method, float delay);
  void cancelInvoke();
  void cancelInvoke(std::string_view method);
  bool isInvoking(std::string_view method) const;

  // Names of this class's methods reachable by name; classes that have some override it.
  virtual const MethodTable* methods() const { return nullptr; }

  // Hooks, called by the engine.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onFixedUpdate() {}
  virtual void onDestroy() {}
  // Notifications filled by the physics, particles and input.
  virtual void onContactBegin(const Contact&) {}
  virtual void onContactStay(const Contact&) {}
  virtual void onContactEnd(const Contact&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onParticleCollision(GameObject&) {}
  virtual void onPointerDown() {}
  virtual void onPointerUp() {}

 private:
  friend class GameObject;
  friend class World;
  friend class Scheduler;

  GameObject* owner_ = nullptr;
  std::unique_ptr<Component> (*clone_)(const Component&) = nullptr;
  std::uint8_t hooks_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
  bool started_ = false;
  bool destroying_ = false;
  int hookSlot_[kHookCount] = {-1, -1, -1};  // index in the world's per-hook lists
};

}  // namespace engine

// Components are always used with their objects.
#include "engine/core/GameObject.h"
