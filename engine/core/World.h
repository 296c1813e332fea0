#pragma once
// One running client: its objects and scenes, clock, scheduler, random source, settings store,
// application services and engine systems.
//
// The game's "static" state lives in per-world slots (PerWorld<T>), so that a process can run
// several worlds (clients) side by side on one thread. World::current() is the world that is
// stepping, or the one a test has entered with WorldScope.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Catalog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Settings.h"
#include "engine/core/Signal.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace engine {

class Application;
class Random;

struct WorldOptions {
  const Catalog* catalog = nullptr;
  std::unique_ptr<Settings> settings;  // null: an in-memory store
  std::uint64_t seed = 0;              // 0: seeded from the system's random source
  std::string name = "world";
};

class World {
 public:
  explicit World(WorldOptions options = {});
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  static World& current();
  static World* currentOrNull();

  const std::string& name() const { return name_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  Settings& settings() { return *settings_; }
  Application& app() { return *app_; }
  Random& random() { return *random_; }
  const Catalog* catalog() const { return catalog_; }

  // --- objects -----------------------------------------------------------------------------
  GameObject& createObject(std::string name, Transform* parent = nullptr);
  // A template of the catalog, built at a pose under an optional parent. With activate false the
  // root stays inactive (its creation hooks wait for its activation). Null for an unknown name.
  GameObject* instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                          Transform* parent = nullptr, bool activate = true);
  // A copy of a live object with its current state; handles that point into the copied
  // hierarchy point into the copy.
  GameObject& instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
  GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);

  // Destruction happens at the end of the frame (delay 0) or in the first frame after the delay.
  void destroy(GameObject& object, float delay = 0);
  void destroy(Component& component, float delay = 0);
  void keepAcrossLoads(GameObject& object);

  // First active object of that name, searched from the roots.
  GameObject* find(std::string_view name) const;
  template <class T>
  std::vector<T*> findAll(bool includeInactive = false) const;
  // The same into `out` (cleared first), so that a caller each frame reuses its storage.
  template <class T>
  void findAll(std::vector<T*>& out, bool includeInactive = false) const;
  std::size_t objectCount() const { return objects_.size(); }

  // --- scenes ------------------------------------------------------------------------------
  // The load happens at the start of the next frame.
  void loadScene(int buildIndex);
  // Loads now, outside any frame: for start-up and tests.
  void loadSceneNow(int buildIndex);
  int activeScene() const { return activeScene_; }
  Signal<int>& sceneLoaded() { return sceneLoaded_; }

  // Everything created while a batch is open waits for the batch to close before its
  // creation and enable hooks run: creation for all of it first, then enabling.
  void beginBatch();
  void endBatch();

  // --- frames ------------------------------------------------------------------------------
  // Steps one frame that took `unscaledDt` seconds of wall time.
  void step(float unscaledDt);
  // Runs frames against the wall clock, honouring the frame-rate cap, until quit is asked or
  // `keepGoing` returns false.
  void run(const std::function<bool()>& keepGoing = {});
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int targetFrameRate() const { return targetFrameRate_; }

  // --- systems -----------------------------------------------------------------------------
  template <class T, class... Args>
  T& addSystem(Args&&... args);
  template <class T>
  T* system() const;

  // --- per-world slots ---------------------------------------------------------------------
  static std::size_t allocateSlot();
  template <class T>
  T& slot(std::size_t id);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  void attachComponent(Component& c);
  void parentChanged(GameObject& o);
  int rootIndex(const GameObject& o) const;
  void setActive(GameObject& o, bool active);
  void collect(GameObject& root, std::vector<GameObject*>& out, bool onlyActive);
  void activateHierarchy(GameObject& root);
  void deactivateHierarchy(GameObject& root);
  void createAndEnable(std::vector<Component*>& pending);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void markDestroy(GameObject& o);
  void destroyNow(GameObject& o);
  void destroyComponentNow(Component& c);
  void processDestruction();
  void applySceneLoad(int buildIndex);
  void runStarts();
  void runHook(Hook hook);
  void fixedSteps(float scaledDt);
  void addToHookLists(Component& c);
  void removeFromHookLists(Component& c);
  void placeSystem(WorldSystem& s);
  template <class F>
  void forEachSystem(F&& f);

  std::string name_;
  const Catalog* catalog_;
  Time time_;
  Scheduler scheduler_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<Random> random_;
  Signal<int> sceneLoaded_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> hookLists_[kHookCount];
  std::vector<Component*> unstarted_;
  int batchDepth_ = 0;
  std::vector<Component*> batched_;
  int hookIterating_ = 0;
  bool hookListsDirty_ = false;

  struct PendingDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double at;
  };
  std::vector<PendingDestroy> delayed_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;

  std::optional<int> pendingScene_;
  int activeScene_ = -1;
  int targetFrameRate_ = -1;
  double fixedAccumulator_ = 0;

  std::vector<std::unique_ptr<WorldSystem>> systems_;  // owned, in the order they were added
  std::vector<WorldSystem*> order_;                     // the same, in SystemOrder
  std::vector<WorldSystem*> placing_;                   // added during a phase: placed after it
  int systemsIterating_ = 0;
  std::unordered_map<std::type_index, WorldSystem*> systemByType_;
  std::vector<std::any> slots_;
};

// Makes a world current for the calls inside the scope (tests, and code that steps worlds).
class WorldScope {
 public:
  explicit WorldScope(World& w);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* previous_;
};

// A value of which each world has its own: `static inline PerWorld<Ref<GameManager>> instance;`
template <class T>
class PerWorld {
 public:
  PerWorld() : id_(World::allocateSlot()) {}
  T& get() const { return World::current().slot<T>(id_); }
  T& operator*() const { return get(); }
  T* operator->() const { return &get(); }

 private:
  std::size_t id_;
};

template <class T, class... Args>
T& World::addSystem(Args&&... args) {
  auto sys = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *sys;
  systemByType_[typeid(T)] = sys.get();
  placeSystem(*sys);
  systems_.push_back(std::move(sys));
  return ref;
}

template <class T>
T* World::system() const {
  auto it = systemByType_.find(typeid(T));
  return it == systemByType_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class T>
T& World::slot(std::size_t id) {
  if (slots_.size() <= id) slots_.resize(id + 1);
  if (!slots_[id].has_value()) slots_[id] = std::make_shared<T>();
  return *std::any_cast<std::shared_ptr<T>&>(slots_[id]);
}

template <class T>
std::vector<T*> World::findAll(bool includeInactive) const {
  std::vector<T*> out;
  findAll(out, includeInactive);
  return out;
}

template <class T>
void World::findAll(std::vector<T*>& out, bool includeInactive) const {
  out.clear();
  for (auto& o : objects_) {
    if (o->destroying_ || (!includeInactive && !o->activeInHierarchy_)) continue;
    for (auto& c : o->components())
      if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
}

}  // namespace engine
