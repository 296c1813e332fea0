/*
 * Links a component to its owner and, through it, to the world. Changes of the enabled flag are
 * passed to the world, while routines and delayed calls go to the world's scheduler together with
 * the component they belong to.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

// owner_ is null until GameObject::attach sets it, so a component's constructor must not call this
// or world().
Transform& Component::transform() const { return owner_->transform(); }

World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation and during destruction only the flag changes; the world is not told.
  if (!owner_ || !created_ || destroying_) return;
  // Enabling under an inactive object also just stores the flag, whereas disabling is passed on
  // whatever the object's state.
  if (enabled && owner_->activeInHierarchy())
    world().enableComponent(*this);
  else if (!enabled)
    world().disableComponent(*this);
}

RoutineId Component::startRoutine(std::string name, Routine routine) {
  // 0 stands for "not started", which the overload taking a name and an argument turns into false.
  if (!routine.valid()) return 0;
  if (!owner_ || !owner_->activeInHierarchy() || owner_->destroying()) {
    // Routines belong to a live, active object; starting one elsewhere does nothing.
    log::warning("routine '" + name + "' not started: its object '" + (owner_ ? owner_->name() : "?") +
                 "' is inactive");
    return 0;
  }
  return world().scheduler().start(*this, std::move(name), std::move(routine));
}

bool Component::startRoutine(std::string_view name, int argument) {
  const MethodTable* table = methods();
  Value arg = argument;
  // A class without a method table ends in the same warning as an unknown name.
  const MethodInfo* m = table ? table->findRoutine(name, {&arg, 1}) : nullptr;
  if (!m) {
    log::warning("no routine '" + std::string(name) + "(int)' to start");
    return false;
  }
  return startRoutine(std::string(name), m->routine(*this, {&arg, 1})) != 0;
}

void Component::stopRoutine(RoutineId id) { world().scheduler().stop(id); }
void Component::stopRoutines(std::string_view name) { world().scheduler().stop(*this, name); }
void Component::stopAllRoutines() { world().scheduler().stopAll(*this); }
int Component::runningRoutines(std::string_view name) const { return world().scheduler().count(*this, name); }

void Component::invokeRepeating(std::string_view method, float firstDelay, float period) {
  world().scheduler().invoke(*this, method, firstDelay, period);
}
// A period of 0 marks a single call; invokeRepeating uses the same scheduler entry with its own
// period.
void Component::invoke(std::string_view method, float delay) { world().scheduler().invoke(*this, method, delay, 0); }
void Component::cancelInvoke() { world().scheduler().cancelInvoke(*this, {}); }
void Component::cancelInvoke(std::string_view method) { world().scheduler().cancelInvoke(*this, method); }
bool Component::isInvoking(std::string_view method) const { return world().scheduler().isInvoking(*this, method); }

}  // namespace engine
