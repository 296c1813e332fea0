/*
 * Runs a state machine per layer and calls named methods on the game object when animation events
 * are passed. The controller is shared, read-only data; params_ and layers_ hold this animator's
 * live values and match the controller's lists index for index. On each advance, a layer first
 * tries a transition and then moves its time, collecting events. These are called only after all
 * layers have moved, because a handler may play another state, swap the controller or destroy the
 * object. Enabling and disabling keep the animator in a per-world list that the animation phase
 * reads.
 */
#include "engine/media/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "engine/media/EnabledList.h"

namespace engine {

namespace {
// Holds only a slot number; the list itself lives in each World, which is why one const object can
// serve them all.
const EnabledList<Animator> animators;

// Bounds the events of a very short looping state in one long frame.
constexpr int kMaxCyclesPerStep = 64;
// Keeps divisions by a state's length finite, since a zero-length state counts as 0.001 long.
constexpr double kMinLength = 1e-3;

double lengthOf(const AnimatorState& s) { return std::max<double>(s.length, kMinLength); }

// An event fires when the state's time passes over it or lands on it; one at the very start
// fires on the first step after the state is entered.
bool reached(double t, double from, double to) { return (t > from || (t == 0 && from == 0)) && t <= to; }

// Returns pointers into the state's own events, valid only while the controller is alive. The
// stable sort keeps events with equal times in their listed order.
std::vector<const AnimationEvent*> byTime(const AnimatorState& s) {
  std::vector<const AnimationEvent*> out;
  out.reserve(s.events.size());
  for (const AnimationEvent& e : s.events) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->time < b->time; });
  return out;
}
}  // namespace

// Discards all parameter values and layer progress, then rebuilds them from the controller's
// defaults. A null controller leaves the animator empty.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  params_.clear();
  layers_.clear();
  if (!controller_) return;
  for (const auto& p : controller_->parameters) {
    float v = p.defaultValue;
    // Stored values are normalised per type, so holds can compare them exactly: an Int default of
    // 2.6 becomes 3, and any non-zero Bool or Trigger becomes 1.
    if (p.type == AnimatorParameterType::Int) v = std::round(v);
    if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger) v = v != 0 ? 1.0f : 0.0f;
    params_.push_back({p.type, v});
  }
  for (std::size_t i = 0; i < controller_->layers.size(); ++i) {
    const AnimatorLayer& l = controller_->layers[i];
    // State -1 means nothing is playing. It remains when the layer has no states or its default
    // name is not found, and such a layer is skipped until play enters a state.
    layers_.push_back({-1, 0, l.weight});
    int s = l.defaultState.empty() ? 0 : findState(static_cast<int>(i), l.defaultState);
    if (s >= 0 && s < static_cast<int>(l.states.size())) layers_.back().state = s;
  }
}

int Animator::findParameter(std::string_view name) const {
  if (!controller_) return -1;
  const auto& ps = controller_->parameters;
  for (std::size_t i = 0; i < ps.size(); ++i)
    if (ps[i].name == name) return static_cast<int>(i);
  return -1;
}

// A parameter of another type counts as missing, so the setters silently ignore a wrong name or
// type and the getters return false or zero.
int Animator::findParameter(std::string_view name, AnimatorParameterType type) const {
  int i = findParameter(name);
  return i >= 0 && params_[static_cast<std::size_t>(i)].type == type ? i : -1;
}

void Animator::setBool(std::string_view name, bool value) {
  if (int i = findParameter(name, AnimatorParameterType::Bool); i >= 0) params_[static_cast<std::size_t>(i)].value = value ? 1.0f : 0.0f;
}
void Animator::setFloat(std::string_view name, float value) {
  if (int i = findParameter(name, AnimatorParameterType::Float); i >= 0) params_[static_cast<std::size_t>(i)].value = value;
}
void Animator::setInteger(std::string_view name, int value) {
  // Stored as a float, so integers are exact only up to 16777216 in magnitude.
  if (int i = findParameter(name, AnimatorParameterType::Int); i >= 0) params_[static_cast<std::size_t>(i)].value = static_cast<float>(value);
}
// The trigger stays set across frames until a transition that names it is taken or resetTrigger
// clears it.
void Animator::setTrigger(std::string_view name) {
  if (int i = findParameter(name, AnimatorParameterType::Trigger); i >= 0) params_[static_cast<std::size_t>(i)].value = 1;
}
void Animator::resetTrigger(std::string_view name) {
  if (int i = findParameter(name, AnimatorParameterType::Trigger); i >= 0) params_[static_cast<std::size_t>(i)].value = 0;
}
bool Animator::getBool(std::string_view name) const {
  int i = findParameter(name, AnimatorParameterType::Bool);
  return i >= 0 && params_[static_cast<std::size_t>(i)].value != 0;
}
float Animator::getFloat(std::string_view name) const {
  int i = findParameter(name, AnimatorParameterType::Float);
  return i >= 0 ? params_[static_cast<std::size_t>(i)].value : 0.0f;
}
int Animator::getInteger(std::string_view name) const {
  int i = findParameter(name, AnimatorParameterType::Int);
  return i >= 0 ? static_cast<int>(params_[static_cast<std::size_t>(i)].value) : 0;
}
bool Animator::getTrigger(std::string_view name) const {
  int i = findParameter(name, AnimatorParameterType::Trigger);
  return i >= 0 && params_[static_cast<std::size_t>(i)].value != 0;
}

int Animator::layerIndex(std::string_view name) const {
  for (int i = 0; i < layerCount(); ++i)
    if (controller_->layers[static_cast<std::size_t>(i)].name == name) return i;
  return -1;
}

float Animator::layerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

void Animator::setLayerWeight(int layer, float weight) {
  if (layer >= 0 && layer < layerCount()) layers_[static_cast<std::size_t>(layer)].weight = weight;
}

// Needs a controller and a valid layer index, neither of which is checked here. With duplicate
// names the first state wins.
int Animator::findState(int layer, std::string_view name) const {
  const auto& states = controller_->layers[static_cast<std::size_t>(layer)].states;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::enter(int layer, int state, float normalizedTime) {
  Layer& l = layers_[static_cast<std::size_t>(layer)];
  l.state = state;
  float n = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
  // Negative and non-finite times start at 0; 0.5 in a state of length 2 gives time 1. Values
  // above 1 are kept, so a looping state starts in a later cycle and a non-looping one is already
  // finished.
  l.time = std::max(0.0f, n) * lengthOf(controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)]);
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
  if (!controller_) return;
  for (int i = 0; i < layerCount(); ++i) {
    // Layer -1 searches the layers in order and enters the first one that has the state. An
    // out-of-range layer matches nothing and ends in the warning.
    if (layer != -1 && i != layer) continue;
    if (int s = findState(i, state); s >= 0) {
      enter(i, s, normalizedTime);
      return;
    }
  }
  log::warning("Animator on '" + log::escape(gameObject().name()) + "' has no state '" + log::escape(state) +
               "' on layer " + std::to_string(layer));
}

std::string Animator::currentState(int layer) const {
  if (layer < 0 || layer >= layerCount() || layers_[static_cast<std::size_t>(layer)].state < 0) return {};
  return controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(layers_[static_cast<std::size_t>(layer)].state)].name;
}

float Animator::normalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount() || layers_[static_cast<std::size_t>(layer)].state < 0) return 0;
  const Layer& l = layers_[static_cast<std::size_t>(layer)];
  // Looping time is never wrapped, so 2.5 means halfway through the third cycle. An exitTime above
  // 1 can therefore wait for several loops.
  return static_cast<float>(l.time / lengthOf(controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)]));
}

bool Animator::holds(const AnimatorCondition& c) const {
  int i = findParameter(c.parameter);
  // A missing parameter fails the condition whatever its mode, including IfNot.
  if (i < 0) return false;
  const Param& p = params_[static_cast<std::size_t>(i)];
  switch (c.mode) {
    case ConditionMode::If: return p.type != AnimatorParameterType::Float && p.value != 0;
    case ConditionMode::IfNot: return p.type == AnimatorParameterType::Bool && p.value == 0;
    case ConditionMode::Greater: return p.value > c.threshold;
    case ConditionMode::Less: return p.value < c.threshold;
    // The threshold is rounded like a stored Int, so 2.6 matches the value 3.
    case ConditionMode::Equals: return p.type == AnimatorParameterType::Int && p.value == std::round(c.threshold);
    case ConditionMode::NotEqual: return p.type == AnimatorParameterType::Int && p.value != std::round(c.threshold);
  }
  return false;
}

// Takes at most one transition per call, the first that fires in list order within each of the two
// passes.
bool Animator::tryTransition(int layer) {
  const AnimatorLayer& def = controller_->layers[static_cast<std::size_t>(layer)];
  Layer& l = layers_[static_cast<std::size_t>(layer)];
  if (l.state < 0) return false;
  const std::string& current = def.states[static_cast<std::size_t>(l.state)].name;
  auto fires = [&](const AnimatorTransition& t) {
    // With neither a condition nor an exit time, nothing says when to leave, so the transition is
    // never taken.
    if (t.conditions.empty() && !t.exitTime) return false;
    // An empty from means any state. Without toSelf such a transition skips the state already
    // playing; otherwise a condition that stays true would restart it on every step.
    if (t.from.empty() ? (!t.toSelf && t.to == current) : t.from != current) return false;
    if (t.exitTime && normalizedTime(layer) < *t.exitTime) return false;
    return std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorCondition& c) { return holds(c); });
  };
  // Transitions from any state take precedence over those of the current state.
  for (bool anyState : {true, false}) {
    for (const AnimatorTransition& t : def.transitions) {
      if (t.from.empty() != anyState || !fires(t)) continue;
      int target = findState(layer, t.to);
      // An unknown target does not block the transitions listed after it, and its triggers stay
      // set.
      if (target < 0) continue;
      // Triggers are consumed only by a transition that is really taken. Parameters are shared by
      // all layers and advance visits these in order, so a later layer no longer sees the trigger.
      for (const AnimatorCondition& c : t.conditions)
        if (int i = findParameter(c.parameter, AnimatorParameterType::Trigger); i >= 0) params_[static_cast<std::size_t>(i)].value = 0;
      enter(layer, target, 0);
      return true;
    }
  }
  return false;
}

void Animator::advanceLayer(int layer, float dt, std::vector<PendingEvent>& events) {
  Layer& l = layers_[static_cast<std::size_t>(layer)];
  if (l.state < 0) return;
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)];
  double len = lengthOf(s);
  double from = l.time;
  double step = static_cast<double>(dt) * speed * s.speed;
  // A non-finite step leaves the time untouched, so it cannot poison later frames.
  if (!std::isfinite(step) || step <= 0) {
    // Time only runs forward for events; backwards it just rewinds, no further than the start.
    if (std::isfinite(step)) l.time = std::max(0.0, from + step);
    return;
  }
  double to = from + step;
  if (!s.loop) {
    // A state that does not loop holds its last pose.
    if (from >= len) return;
    double end = std::min(to, len);
    for (const AnimationEvent* e : byTime(s)) {
      // Events placed beyond the end fire at the end. With length 1, an event at 1.5 and a step
      // from 0.9 to 1.2, both t and end are 1, so it fires once; the next step returns early.
      double t = std::clamp<double>(e->time, 0, len);
      if (reached(t, from, end)) events.push_back({e});
    }
    l.time = end;
    return;
  }
  // Looping: each cycle crossed fires its events in time order. Cycle numbers stay doubles:
  // a huge step has more of them than an integer holds.
  const double first = std::floor(from / len);
  // With length 1, going from 0.8 to 2.3 crosses 2 boundaries and checks cycles 0 to 2. An event
  // at 0.5 is tried at 0.5, 1.5 and 2.5, and only 1.5 lies within the step.
  const double crossed = std::floor(to / len) - first;
  std::vector<const AnimationEvent*> sorted = byTime(s);
  // The negated test also sends a NaN count here, before it could be cast to int.
  if (!(crossed < kMaxCyclesPerStep)) {
    // Too many to replay: a bounded number of whole passes fire.
    for (int k = 0; k < kMaxCyclesPerStep; ++k)
      for (const AnimationEvent* e : sorted) events.push_back({e});
  } else {
    for (int k = 0; k <= static_cast<int>(crossed); ++k) {
      for (const AnimationEvent* e : sorted) {
        double t = (first + k) * len + std::clamp<double>(e->time, 0, len);
        if (reached(t, from, to)) events.push_back({e});
      }
    }
  }
  l.time = to;
}

void Animator::advance(float dt) {
  if (!controller_) return;
  // Keeps the states alive while events run, even if one of them swaps the controller.
  std::shared_ptr<const AnimatorController> keep = controller_;
  std::vector<PendingEvent> events;
  for (int i = 0; i < layerCount(); ++i) {
    // Transitions come before time moves, so a newly entered state receives this whole step and
    // its events at time 0 fire in the same call.
    tryTransition(i);
    advanceLayer(i, dt, events);
  }
  if (events.empty()) return;
  // A handle rather than a pointer, because a handler may destroy the object; the remaining events
  // are then dropped. Merely disabling the animator does not stop this loop.
  Ref<GameObject> object(gameObject());
  for (const PendingEvent& p : events) {
    if (!object || object->destroying()) break;
    if (p.event->argument) {
      const Value args[] = {*p.event->argument};
      callByName(*object, p.event->method, args);
    } else {
      callByName(*object, p.event->method, {});
    }
  }
}

void Animator::onEnable() { animators.add(*this); }
// Must pair with onEnable, or the list would keep offering this animator to the animation phase.
void Animator::onDisable() { animators.remove(*this); }
std::vector<Animator*> Animator::enabledAnimators(World& world) { return animators.of(world); }

}  // namespace engine
