/*
 * Runs a world: it owns the objects, carries components from creation through enabling and
 * starting to destruction, and steps the frame. New components pass through attachComponent and
 * createAndEnable, wait in unstarted_ for runStarts, and then get their frame hooks from runHook.
 * Destruction is queued and carried out at the end of step, or at once by a scene load and the
 * destructor. Hooks may change the very lists being walked, so the loops work on swapped-out
 * lists, handles or nulled entries.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"

namespace engine {

namespace detail {
thread_local bool cloneActive = false;
thread_local std::vector<Tracker**>* cloneSlots = nullptr;
// Notes where a copied handle keeps its tracker pointer, so that instantiate can redirect it
// later. Outside a copy cloneSlots is null and nothing is noted.
void noteRefCopy(Tracker** slot) {
  if (cloneSlots) cloneSlots->push_back(slot);
}
}  // namespace detail

namespace {
thread_local World* g_current = nullptr;

// Folds the first eight bytes of a new guid into one number, first byte highest: bytes 01, 02 and
// so on give 0x0102... A zero result is replaced, so the seed is never zero.
std::uint64_t freshSeed() {
  auto guid = newGuid();
  std::uint64_t s = 0;
  for (int i = 0; i < 8; ++i) s = (s << 8) | guid[static_cast<std::size_t>(i)];
  return s ? s : 0x9e3779b97f4a7c15ull;
}
}  // namespace

// ---- current world ---------------------------------------------------------------------------

World& World::current() {
  if (!g_current) {
    log::error("no current world");
    std::abort();  // a programming error: engine calls always happen inside a world
  }
  return *g_current;
}

World* World::currentOrNull() { return g_current; }

// Scopes nest: each remembers the world it displaced, possibly none, and puts it back. They must
// therefore end in reverse order, as locals do.
WorldScope::WorldScope(World& w) : previous_(g_current) { g_current = &w; }
WorldScope::~WorldScope() { g_current = previous_; }

const Time& time() { return World::current().time(); }

// Ids are shared by the whole process and index slots_ in every world. The counter is a
// function-local static, so PerWorld objects can ask for ids during static initialization.
std::size_t World::allocateSlot() {
  static std::size_t next = 0;
  return next++;
}

// ---- life ------------------------------------------------------------------------------------

World::World(WorldOptions options)
    : name_(std::move(options.name)),
      catalog_(options.catalog),
      scheduler_(*this),
      settings_(options.settings ? std::move(options.settings) : Settings::inMemory()),
      app_(std::make_unique<Application>()),
      random_(std::make_unique<Random>(options.seed ? options.seed : freshSeed())) {}

// Systems are told to shut down while the objects still exist. The per-world slots are cleared
// after the last object, because destroy hooks may still read them.
World::~World() {
  WorldScope scope(*this);
  forEachSystem([&](WorldSystem& s) { s.shutdown(*this); });
  // Tear down root by root so that destroy hooks see a consistent hierarchy.
  while (!objects_.empty()) {
    GameObject* root = objects_.back().get();
    while (root->transform().parent()) root = &root->transform().parent()->gameObject();
    destroyNow(*root);
  }
  slots_.clear();
  systems_.clear();
}

// ---- objects ---------------------------------------------------------------------------------

GameObject& World::createObject(std::string name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& o = *obj;
  // slot_ must equal the object's index in objects_; destroyNow relies on it to remove the object
  // without a search.
  o.slot_ = objects_.size();
  o.sceneIndex_ = activeScene_;
  objects_.push_back(std::move(obj));
  if (parent) o.transform().setParent(parent, false);
  return o;
}

// A component joins its hook lists even when its object is inactive, since runHook skips whatever
// is not enabled. Its creation hook then waits for activateHierarchy, or for endBatch if a batch
// is open.
void World::attachComponent(Component& c) {
  addToHookLists(c);
  if (!c.owner_->activeInHierarchy_) return;
  if (batchDepth_ > 0) {
    batched_.push_back(&c);
    return;
  }
  std::vector<Component*> one{&c};
  createAndEnable(one);
}

void World::addToHookLists(Component& c) {
  for (int h = 0; h < kHookCount; ++h) {
    if (!(c.hooks_ & hookBit(static_cast<Hook>(h)))) continue;
    c.hookSlot_[h] = static_cast<int>(hookLists_[h].size());
    hookLists_[h].push_back(&c);
  }
}

// Entries are nulled, not erased, because runHook or another loop may be walking the list by
// index. runHook compacts the hook lists later. A second call for the same component finds its
// slots at -1 and does no harm.
void World::removeFromHookLists(Component& c) {
  for (int h = 0; h < kHookCount; ++h) {
    if (c.hookSlot_[h] < 0) continue;
    hookLists_[h][static_cast<std::size_t>(c.hookSlot_[h])] = nullptr;
    c.hookSlot_[h] = -1;
    hookListsDirty_ = true;
  }
  std::replace(unstarted_.begin(), unstarted_.end(), &c, static_cast<Component*>(nullptr));
  std::replace(batched_.begin(), batched_.end(), &c, static_cast<Component*>(nullptr));
}

// ---- systems ----------------------------------------------------------------------------------

void World::placeSystem(WorldSystem& s) {
  // A system added while a phase walks the list joins from the next phase on.
  if (systemsIterating_ > 0) {
    placing_.push_back(&s);
    return;
  }
  // upper_bound puts a system behind those of equal order, so ties run in the order they were
  // placed.
  auto at = std::upper_bound(order_.begin(), order_.end(), s.order(),
                             [](SystemOrder place, const WorldSystem* other) { return place < other->order(); });
  order_.insert(at, &s);
}

template <class F>
void World::forEachSystem(F&& f) {
  ++systemsIterating_;
  for (WorldSystem* s : order_) f(*s);
  // Only the outermost walk places the waiting systems; inserting during a nested one would
  // invalidate the iterators of the loop around it.
  if (--systemsIterating_ > 0 || placing_.empty()) return;
  std::vector<WorldSystem*> placing;
  placing.swap(placing_);
  for (WorldSystem* s : placing) placeSystem(*s);
}

void World::beginBatch() { ++batchDepth_; }

void World::endBatch() {
  // Only the outermost close runs the hooks, and a close without an open batch is ignored. The
  // depth is already zero when they run, so components that hooks attach are created at once.
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  std::vector<Component*> pending;
  pending.swap(batched_);
  createAndEnable(pending);
}

// Works in two passes over the same handles: with A and B pending, the order is A create, B
// create, A enable, B enable. An enable hook can thus count on its batch mates being created. Both
// passes test the state again, because an earlier hook may have changed it.
void World::createAndEnable(std::vector<Component*>& pending) {
  // Hooks read their own world's per-world state, whichever world the caller stands in.
  WorldScope scope(*this);
  // Handles: a creation hook may destroy or switch off what comes after it.
  std::vector<Ref<Component>> refs(pending.begin(), pending.end());
  for (auto& r : refs) {
    Component* c = r.get();
    if (!c || c->created_ || c->destroying_ || !c->owner_->activeInHierarchy_) continue;
    // Set before the hook, so that a nested activation from inside onCreate does not create the
    // component twice.
    c->created_ = true;
    c->onCreate();
  }
  for (auto& r : refs) {
    Component* c = r.get();
    if (!c || !c->created_ || c->destroying_ || !c->enabled_ || !c->owner_->activeInHierarchy_) continue;
    enableComponent(*c);
  }
}

void World::enableComponent(Component& c) {
  if (c.enableCalled_) return;
  c.enableCalled_ = true;
  // A component switched off and on before its start is listed twice; runStarts skips the second
  // entry because started_ is set by then.
  if (!c.started_) unstarted_.push_back(&c);
  WorldScope scope(*this);
  c.onEnable();
}

void World::disableComponent(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  WorldScope scope(*this);
  c.onDisable();
}

void World::collect(GameObject& root, std::vector<GameObject*>& out, bool onlyActive) {
  // Stops at an object whose own flag is off, which leaves out its whole subtree even where
  // children have theirs on. Parents come before their children in the result.
  if (onlyActive && !root.active_) return;
  out.push_back(&root);
  for (Transform* child : root.transform().children()) collect(child->gameObject(), out, onlyActive);
}

void World::setActive(GameObject& o, bool active) {
  if (o.active_ == active) return;
  o.active_ = active;
  parentChanged(o);
}

// Recomputes whether the object is active in the hierarchy after its own flag or its parent has
// changed. Hooks run only if the outcome differs: switching on a child of an inactive parent
// changes its flag and nothing else.
void World::parentChanged(GameObject& o) {
  Transform* parent = o.transform().parent();
  const bool shouldBe = o.active_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (shouldBe == o.activeInHierarchy_) return;
  if (shouldBe)
    activateHierarchy(o);
  else
    deactivateHierarchy(o);
}

void World::activateHierarchy(GameObject& root) {
  std::vector<GameObject*> nodes;
  collect(root, nodes, true);
  std::vector<Component*> pending;
  for (GameObject* n : nodes) {
    n->activeInHierarchy_ = true;
    for (auto& c : n->components_) pending.push_back(c.get());
  }
  if (batchDepth_ > 0) {
    batched_.insert(batched_.end(), pending.begin(), pending.end());
    return;
  }
  createAndEnable(pending);
}

void World::deactivateHierarchy(GameObject& root) {
  std::vector<GameObject*> nodes;
  collect(root, nodes, false);
  std::vector<Ref<Component>> comps;
  for (GameObject* n : nodes) {
    if (!n->activeInHierarchy_) continue;
    // The whole subtree is marked inactive before the first onDisable runs, so no hook sees it
    // half switched off. Objects that were already inactive are passed over and get no second
    // call.
    n->activeInHierarchy_ = false;
    for (auto& c : n->components_) comps.emplace_back(c.get());
  }
  for (auto& r : comps)
    if (Component* c = r.get()) {
      // Routines stop when their object is switched off; repeating calls go on.
      scheduler_.stopAll(*c);
      disableComponent(*c);
    }
}

int World::rootIndex(const GameObject& o) const {
  int i = 0;
  for (auto& other : objects_) {
    if (other.get() == &o) return i;
    if (!other->transform().parent()) ++i;
  }
  return i;
}

GameObject* World::instantiate(std::string_view templateName, Vec3 position, Quat rotation, Transform* parent,
                               bool activate) {
  const TemplateBuilder* build = catalog_ ? catalog_->findTemplate(templateName) : nullptr;
  if (!build) {
    log::error("unknown template '" + std::string(templateName) + "'");
    return nullptr;
  }
  WorldScope scope(*this);
  // The batch holds back the creation hooks until parent, pose and active flag are set, so
  // onCreate sees the object in its final place. If the root is inactive by then, createAndEnable
  // skips its components and a later activation creates them.
  beginBatch();
  GameObject& root = (*build)(*this);
  if (parent) root.transform().setParent(parent, false);
  root.transform().setPositionAndRotation(position, rotation);
  if (!activate) root.setActive(false);
  endBatch();
  return &root;
}

GameObject& World::instantiate(const GameObject& original, Transform* parent) {
  return instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

// Copies in stages: objects, then components, then handles, then placement and active flags, all
// inside a batch so that no hook runs on a half-built copy. remap leads from each original's
// tracker to its copy's.
GameObject& World::instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
  WorldScope scope(*this);
  beginBatch();
  std::unordered_map<Tracker*, Tracker*> remap;
  std::vector<Tracker**> slots;
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;

  // The hierarchy first, so that every handle has a target to be remapped to.
  auto copyTree = [&](auto& self, const GameObject& src, Transform* newParent) -> GameObject& {
    GameObject& dst = createObject(src.name(), newParent);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.transform().setLocalPosition(src.transform().localPosition());
    dst.transform().setLocalRotation(src.transform().localRotation());
    dst.transform().setLocalScale(src.transform().localScale());
    remap[src.tracker()] = dst.tracker();
    remap[src.transform().tracker()] = dst.transform().tracker();
    pairs.emplace_back(&src, &dst);
    for (Transform* child : src.transform().children()) self(self, child->gameObject(), &dst.transform());
    return dst;
  };
  // The copy is built without a parent and attached later. Were it attached now under the original
  // itself, the walk over the original's children would meet the copy.
  GameObject& root = copyTree(copyTree, original, nullptr);

  detail::cloneSlots = &slots;
  for (auto& [src, dst] : pairs) {
    for (auto& c : src->components_) {
      if (!c->clone_) {
        log::error("component of '" + src->name() + "' cannot be copied; left out of the copy");
        continue;
      }
      detail::cloneActive = true;
      std::unique_ptr<Component> copy = c->clone_(*c);
      detail::cloneActive = false;
      remap[c->tracker()] = copy->tracker();
      dst->attach(std::move(copy), c->clone_, c->hooks_);
    }
  }
  detail::cloneSlots = nullptr;
  // A handle to something inside the copied tree moves to its counterpart. One that points
  // outside, or to a component that could not be copied, has no entry in remap and keeps its
  // target.
  for (Tracker** slot : slots) {
    auto it = remap.find(*slot);
    if (it == remap.end()) continue;
    ++it->second->refs;
    --(*slot)->refs;  // the original still lives, so this never reaches zero
    *slot = it->second;
  }

  if (parent) root.transform().setParent(parent, false);
  // This sets the world pose, so it has to follow setParent, which keeps the local pose and would
  // move the copy.
  root.transform().setPositionAndRotation(position, rotation);
  // Active flags last, so that the copy's hooks see the copied state.
  for (auto& [src, dst] : pairs)
    if (!src->active_) dst->setActive(false);
  endBatch();
  return root;
}

// A delayed object stays unmarked and can still be found until its time comes. Without a delay it
// is marked at once, which hides it from find and findAll, while its hooks wait for
// processDestruction. The delay counts game time, so it stands still while timeScale is 0.
void World::destroy(GameObject& object, float delay) {
  if (object.destroying_) return;
  if (delay > 0 && std::isfinite(delay)) {
    delayed_.push_back({Ref<GameObject>(object), {}, time_.time + delay});
    return;
  }
  object.destroying_ = true;
  destroyObjects_.emplace_back(object);
}

void World::destroy(Component& component, float delay) {
  if (component.destroying_) return;
  if (delay > 0 && std::isfinite(delay)) {
    delayed_.push_back({{}, Ref<Component>(component), time_.time + delay});
    return;
  }
  component.destroying_ = true;
  destroyComponents_.emplace_back(component);
}

void World::keepAcrossLoads(GameObject& object) { object.transform().root().gameObject().keepAcrossLoads_ = true; }

GameObject* World::find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && !o->destroying_ && o->name_ == name) return o.get();
  return nullptr;
}

// Ends a whole subtree at once: it disables all its components, runs their destroy hooks, unlinks
// the objects and then frees them. The loop repeats because hooks may add more: a component added
// by onDestroy in round 0 is ended in round 1, and a round that finds nothing new stops it.
void World::destroyNow(GameObject& root) {
  WorldScope scope(*this);
  std::vector<GameObject*> nodes;
  collect(root, nodes, false);
  std::unordered_set<const GameObject*> dying(nodes.begin(), nodes.end());
  // The hooks may add children under the dying objects (or move objects there): they go too.
  auto takeAddedChildren = [&] {
    // Walks by index because nodes grows inside the loop; this also takes in the children of
    // children just added.
    for (std::size_t i = 0; i < nodes.size(); ++i)
      for (Transform* c : nodes[i]->transform().children_)
        if (dying.insert(&c->gameObject()).second) nodes.push_back(&c->gameObject());
    for (GameObject* n : nodes) n->destroying_ = true;
  };
  // Components that the hooks add end the same way, in later rounds.
  std::unordered_set<const Component*> ended;
  for (int round = 0; round < 16; ++round) {
    takeAddedChildren();
    std::vector<Component*> comps;
    for (GameObject* n : nodes)
      for (auto& c : n->components_)
        if (!ended.count(c.get())) comps.push_back(c.get());
    if (comps.empty()) break;
    ended.insert(comps.begin(), comps.end());
    // Every component of the round is disabled before the first onDestroy, so destroy hooks run
    // when their neighbours have already stopped.
    for (Component* c : comps) {
      c->destroying_ = true;
      scheduler_.forget(*c);
      disableComponent(*c);
    }
    for (Component* c : comps)
      if (c->created_) c->onDestroy();
  }
  // Hooks that never stop adding: what they added last goes without its hooks. Nothing may keep
  // a pointer to what goes now.
  takeAddedChildren();
  for (GameObject* n : nodes)
    for (auto& c : n->components_) {
      c->destroying_ = true;
      scheduler_.forget(*c);
      removeFromHookLists(*c);
    }
  // A dying object that a hook moved under a living one still goes, and leaves that parent.
  for (GameObject* n : nodes) {
    Transform* p = n->transform().parent_;
    if (p && !dying.count(&p->gameObject())) std::erase(p->children_, &n->transform());
    n->transform().parent_ = nullptr;
    n->transform().children_.clear();
  }
  for (GameObject* n : nodes) {
    // Read afresh for each object, since an earlier removal may have moved this one. The last
    // object fills the gap: removing slot 1 of 5 moves slot 4 to 1 and updates its slot_.
    std::size_t slot = n->slot_;
    std::unique_ptr<GameObject> dead = std::move(objects_[slot]);
    if (slot + 1 != objects_.size()) {
      objects_[slot] = std::move(objects_.back());
      objects_[slot]->slot_ = slot;
    }
    objects_.pop_back();
    // Freed only now, when objects_ and the slot numbers are consistent again for code that runs
    // in the destructors.
    dead.reset();
  }
}

void World::destroyComponentNow(Component& c) {
  WorldScope scope(*this);
  c.destroying_ = true;
  scheduler_.forget(c);
  disableComponent(c);
  if (c.created_) c.onDestroy();
  // Repeated because onDisable or onDestroy may have scheduled something new for the component.
  scheduler_.forget(c);
  removeFromHookLists(c);
  auto& list = c.owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  // This frees the component, so c must not be used after it.
  if (it != list.end()) list.erase(it);
}

void World::processDestruction() {
  for (auto& d : delayed_) {
    if (time_.time < d.at) continue;
    // With no delay given, destroy adds to the other two queues and never to delayed_, so this
    // loop's iterators stay valid.
    if (GameObject* o = d.object.get()) destroy(*o);
    if (Component* c = d.component.get()) destroy(*c);
    d.at = -1;
  }
  std::erase_if(delayed_, [](const PendingDestroy& d) { return d.at < 0 || (!d.object && !d.component); });
  // Destroy hooks may destroy more; a few rounds settle it.
  for (int round = 0; round < 16 && (!destroyComponents_.empty() || !destroyObjects_.empty()); ++round) {
    // The queue is taken out first, so that hooks can add to the member list during the loop. What
    // is still queued after 16 rounds waits for the next frame.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& r : comps)
      if (Component* c = r.get(); c && !c->owner_->destroying_) destroyComponentNow(*c);
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& r : objs)
      if (GameObject* o = r.get()) destroyNow(*o);
  }
}

// ---- scenes ----------------------------------------------------------------------------------

void World::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

void World::loadSceneNow(int buildIndex) {
  WorldScope scope(*this);
  applySceneLoad(buildIndex);
}

void World::applySceneLoad(int buildIndex) {
  // An unknown index returns before anything is destroyed, so the current scene stays.
  const SceneDef* def = catalog_ ? catalog_->scene(buildIndex) : nullptr;
  if (!def) {
    log::error("no scene with build index " + std::to_string(buildIndex));
    return;
  }
  std::vector<Ref<GameObject>> doomed;
  for (auto& o : objects_)
    if (!o->transform().parent() && !o->keepAcrossLoads_) doomed.emplace_back(o.get());
  for (auto& r : doomed)
    if (GameObject* o = r.get()) destroyNow(*o);
  // Set before the build, because createObject stamps activeScene_ on each new object.
  activeScene_ = buildIndex;
  beginBatch();
  def->build(*this);
  endBatch();
  sceneLoaded_.emit(buildIndex);
}

// ---- frames ----------------------------------------------------------------------------------

void World::runStarts() {
  // Taking the list out means that a component enabled by an onStart waits for the next frame's
  // starts. One that is disabled before its turn is dropped here and listed again when it is next
  // enabled.
  std::vector<Component*> batch;
  batch.swap(unstarted_);
  std::vector<Ref<Component>> refs;
  for (Component* c : batch)
    if (c) refs.emplace_back(c);
  for (auto& r : refs) {
    Component* c = r.get();
    if (!c || c->started_ || c->destroying_ || !c->enableCalled_) continue;
    c->started_ = true;
    c->onStart();
  }
}

void World::runHook(Hook hook) {
  auto& list = hookLists_[static_cast<int>(hook)];
  ++hookIterating_;
  // The length is fixed up front, so components attached by a hook wait for the next pass. Access
  // by index survives the reallocation that such an addition may cause.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c || !c->enableCalled_ || !c->started_) continue;
    switch (hook) {
      case Hook::Update: c->onUpdate(); break;
      case Hook::LateUpdate: c->onLateUpdate(); break;
      case Hook::FixedUpdate: c->onFixedUpdate(); break;
    }
  }
  --hookIterating_;
  // Compacts only when no pass is running, since erasing would shift entries under an outer loop.
  // The stored slots are then renumbered, or removeFromHookLists would null the wrong entry.
  if (hookIterating_ == 0 && hookListsDirty_) {
    hookListsDirty_ = false;
    for (int h = 0; h < kHookCount; ++h) {
      auto& l = hookLists_[h];
      std::erase(l, nullptr);
      for (std::size_t i = 0; i < l.size(); ++i) l[i]->hookSlot_[h] = static_cast<int>(i);
    }
  }
}

// Turns frame time into whole fixed steps and carries the rest over: 0.05 s gathered at a step of
// 0.02 runs two steps and leaves 0.01. The small tolerance in the loop keeps rounding from
// delaying a step that is due.
void World::fixedSteps(float scaledDt) {
  fixedAccumulator_ += scaledDt;
  // A tiny (or nonsensical) step must not turn one frame into millions of steps.
  constexpr double kMinFixedStep = 1e-4;
  const double step = !(time_.fixedDeltaTime > 0) ? 0.02 : std::max<double>(time_.fixedDeltaTime, kMinFixedStep);
  const float frameDelta = time_.deltaTime;
  while (fixedAccumulator_ + 1e-7 >= step) {
    fixedAccumulator_ -= step;
    ++time_.fixedStepCount;
    time_.fixedTime += step;
    time_.inFixedStep = true;
    // Hooks inside the step read the step length as deltaTime; the frame's own value is put back
    // afterwards.
    time_.deltaTime = static_cast<float>(step);
    runHook(Hook::FixedUpdate);
    scheduler_.resumeFixedStep();
    forEachSystem([&](WorldSystem& s) { s.physicsStep(*this, static_cast<float>(step)); });
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
}

void World::step(float unscaledDt) {
  WorldScope scope(*this);
  if (!std::isfinite(unscaledDt) || unscaledDt < 0) unscaledDt = 0;

  // 1. a scene load asked for earlier
  if (pendingScene_) {
    // Copied and cleared before the load, so that a loadScene call from a hook of the new scene
    // stays pending for the next frame.
    int index = *pendingScene_;
    pendingScene_.reset();
    applySceneLoad(index);
  }

  ++time_.frameCount;
  time_.unscaledDeltaTime = unscaledDt;
  time_.unscaledTime += unscaledDt;
  // A timeScale that is negative or not finite counts as 0, a pause. With a maximum of 0.1, a
  // stall of 0.5 s at scale 2 gives min(0.1 * 2, 0.1) = 0.1 s.
  const float scale = std::isfinite(time_.timeScale) && time_.timeScale > 0 ? time_.timeScale : 0;
  // A stall costs at most maximumDeltaTime of game time (and of fixed steps), also when time
  // runs faster than the wall.
  time_.deltaTime = std::min(std::min(unscaledDt, time_.maximumDeltaTime) * scale, time_.maximumDeltaTime);
  time_.time += time_.deltaTime;

  // The phases as engine/core/FrameOrder.h numbers them, each system in SystemOrder.
  forEachSystem([&](WorldSystem& s) { s.inputPoll(*this); });    // 2
  // Starts come before the fixed steps and Update, so a component enabled during Update gets its
  // start and its first Update in the next frame.
  runStarts();                                                    // 3
  fixedSteps(time_.deltaTime);                                    // 4
  forEachSystem([&](WorldSystem& s) { s.networkPump(*this); });  // 5
  runHook(Hook::Update);                                          // 6
  scheduler_.resumeFrame();
  scheduler_.runInvokes();
  forEachSystem([&](WorldSystem& s) { s.animate(*this, time_.deltaTime); });  // 7
  forEachSystem([&](WorldSystem& s) { s.particles(*this, time_.deltaTime); });
  runHook(Hook::LateUpdate);                                      // 8
  forEachSystem([&](WorldSystem& s) { s.networkSend(*this); });  // 9
  forEachSystem([&](WorldSystem& s) { s.render(*this); });       // 10
  scheduler_.resumeEndOfFrame();
  processDestruction();                                    // 11
}

void World::run(const std::function<bool()>& keepGoing) {
  using Clock = std::chrono::steady_clock;
  // Taken just before the loop, so the first frame has a delta close to zero.
  auto last = Clock::now();
  while (!app_->quitRequested() && (!keepGoing || keepGoing())) {
    const auto frameStart = Clock::now();
    const float dt = std::chrono::duration<float>(frameStart - last).count();
    last = frameStart;
    step(dt);
    app_->reapChildren();
    // The wait is measured from the frame's start, so work counts towards the budget: at 50 frames
    // per second, 8 ms of work leaves 12 ms of sleep. Zero or a negative rate means no cap.
    if (targetFrameRate_ > 0) {
      const auto budget = std::chrono::duration<double>(1.0 / targetFrameRate_);
      std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(budget));
    }
  }
}

}  // namespace engine
