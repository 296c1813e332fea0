/*
 * Gathers raw input between frames and turns it into one snapshot per frame. Device calls queue
 * pointer events and text or update key tracks; inputPoll then runs the scripted steps that are
 * due, delivers pointer events to UI handlers or colliders, merges the tracks into held, pressed
 * and released keys, and rebuilds the axes. getKey, getAxis and their like read that snapshot, so
 * they answer the same until the next poll. While a rig is active, rigs and gamepads replace
 * keyboard and mouse; scripted input counts either way.
 */
#include "engine/media/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/media/render/Camera.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/media/input/TouchControls.h"

namespace engine {

namespace {

constexpr float kMousePerPixel = 0.1f;
constexpr int kMaxGamepads = 8;
// inputPoll empties both queues; these caps bound them however long the next poll takes to come.
constexpr std::size_t kMaxTypedPerFrame = 4096;
constexpr std::size_t kMaxQueuedPointerEvents = 4096;

bool validKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
int idx(KeyCode k) { return static_cast<int>(k); }

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }
Vec2 finiteOr0(Vec2 v) { return {finiteOr0(v.x), finiteOr0(v.y)}; }

// Keeps the value farthest from 0.
void strongest(std::map<std::string, float, std::less<>>& axes, std::string_view name, float v) {
  // NaN must go first: once stored, no later value would compare greater and replace it. On a tie
  // the earlier value stays, so -1 followed by 1 leaves -1.
  v = finiteOr0(v);
  auto it = axes.find(name);
  if (it == axes.end())
    axes.emplace(std::string(name), v);
  else if (std::fabs(v) > std::fabs(it->second))
    it->second = v;
}

Vec2 clampLength(Vec2 v, float max) {
  const float len = length(v);
  // Scales both parts alike, so the direction is kept: (3, 4) with a limit of 1 becomes (0.6,
  // 0.8).
  return len > max && len > 0 ? v * (max / len) : v;
}

}  // namespace

void KeyTrack::down(KeyCode k) {
  // A repeated down of a held key makes no new edge.
  if (!validKey(k) || held.test(idx(k))) return;
  held.set(idx(k));
  pressed.set(idx(k));
}

void KeyTrack::up(KeyCode k) {
  // Leaves the pressed edge alone, so a key that goes down and up between two polls still shows
  // both edges though it is no longer held.
  if (!validKey(k) || !held.test(idx(k))) return;
  held.reset(idx(k));
  released.set(idx(k));
}

// ---- scripted source ---------------------------------------------------------------------------

void ScriptedInput::add(Step s) {
  // NaN would break the ordering that the sort in applyScript needs.
  if (!std::isfinite(s.at)) return;
  // Numbers the steps so that those with equal times run in the order they were added.
  s.order = next_++;
  steps_.push_back(std::move(s));
}

void ScriptedInput::press(KeyCode key, double at, double holdFor) {
  // The value 1 marks a tap, which applyScript releases at the next poll. With a hold time an Up
  // step does it: a press at 2 held for 0.5 goes up at 2.5.
  add({at, 0, Step::Down, key, {}, holdFor > 0 ? 0.0f : 1.0f});
  if (holdFor > 0) add({at + holdFor, 0, Step::Up, key, {}, 0});
}
void ScriptedInput::hold(KeyCode key, double at) { add({at, 0, Step::Down, key, {}, 0}); }
void ScriptedInput::release(KeyCode key, double at) { add({at, 0, Step::Up, key, {}, 0}); }
void ScriptedInput::setAxis(std::string name, float value, double at) {
  add({at, 0, Step::Axis, KeyCode::None, std::move(name), finiteOr0(value)});
}
void ScriptedInput::type(std::string text, double at) {
  add({at, 0, Step::Text, KeyCode::None, std::move(text), 0});
}
void ScriptedInput::clear() {
  steps_.clear();
  tapUps_.clear();
}

// ---- input layer -------------------------------------------------------------------------------

Input::Input() = default;

Input& Input::of(World& world) {
  // The system is created on first use, so callers need not add it themselves.
  if (auto* i = world.system<Input>()) return *i;
  return world.addSystem<Input>();
}

Input& Input::current() { return of(World::current()); }

bool Input::getKey(KeyCode key) const { return validKey(key) && held_.test(idx(key)); }
bool Input::getKeyDown(KeyCode key) const { return validKey(key) && pressed_.test(idx(key)); }
bool Input::getKeyUp(KeyCode key) const { return validKey(key) && released_.test(idx(key)); }

float Input::getAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool Input::rigActive() const {
  return std::any_of(rigs_.begin(), rigs_.end(), [](const Ref<InputRig>& r) { return r && r->isActiveAndEnabled(); });
}

void Input::lockCursor(bool locked) {
  cursorLocked_ = locked;
  cursorVisible_ = !locked;
}

void Input::typeText(std::string_view utf8) {
  // The inner min keeps the unsigned subtraction from wrapping. With 4090 bytes pending, 6 more
  // are taken and the rest is dropped.
  const std::size_t room = kMaxTypedPerFrame - std::min(kMaxTypedPerFrame, typedPending_.size());
  typedPending_.append(utf8.substr(0, room));
}

void Input::mouseMove(Vec2 delta) {
  delta = finiteOr0(delta);
  mouseDelta_ += delta;
  mousePosition_ += delta;
  // Moves matter to dispatchPointers only while the pointer is down, so hovering is not queued.
  // The mouse uses id -1.
  if (mouseButtons_.held.test(idx(KeyCode::Mouse0)) && pointerEvents_.size() < kMaxQueuedPointerEvents)
    pointerEvents_.push_back({PointerEventIn::Move, -1, mousePosition_});
}

void Input::mouseButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  // Relies on the three mouse keys having consecutive values.
  const KeyCode key = static_cast<KeyCode>(idx(KeyCode::Mouse0) + button);
  // A repeated report of the same state is dropped, so one press queues one Down.
  if (mouseButtons_.held.test(idx(key)) == down) return;
  mouseButtons_.set(key, down);
  if (button == 0 && pointerEvents_.size() < kMaxQueuedPointerEvents)
    pointerEvents_.push_back({down ? PointerEventIn::Down : PointerEventIn::Up, -1, mousePosition_});
}

void Input::pointerDown(int id, Vec2 position) {
  // Negative ids are refused because -1 belongs to the mouse.
  if (id < 0 || pointerEvents_.size() >= kMaxQueuedPointerEvents) return;
  pointerEvents_.push_back({PointerEventIn::Down, id, finiteOr0(position)});
}
void Input::pointerMove(int id, Vec2 position) {
  if (id < 0 || pointerEvents_.size() >= kMaxQueuedPointerEvents) return;
  pointerEvents_.push_back({PointerEventIn::Move, id, finiteOr0(position)});
}
void Input::pointerUp(int id, Vec2 position) {
  if (id < 0 || pointerEvents_.size() >= kMaxQueuedPointerEvents) return;
  pointerEvents_.push_back({PointerEventIn::Up, id, finiteOr0(position)});
}

GamepadState& Input::gamepad(int index) {
  // An index out of range lands on the nearest pad: -1 gives pad 0 and 20 gives pad 7.
  index = std::clamp(index, 0, kMaxGamepads - 1);
  if (static_cast<int>(gamepads_.size()) <= index) gamepads_.resize(index + 1);
  return gamepads_[index];
}

void Input::bindGamepadButton(int button, KeyCode key) {
  if (button < 0 || button >= GamepadState::kButtons) return;
  // A button has one key: a new binding replaces the old, and an invalid key removes it.
  if (validKey(key))
    gamepadBindings_[button] = key;
  else
    gamepadBindings_.erase(button);
}

void Input::addRig(InputRig& rig) {
  for (auto& r : rigs_)
    if (r.get() == &rig) return;
  rigs_.emplace_back(rig);
}

void Input::removeRig(InputRig& rig) {
  // Also drops references to rigs that no longer exist.
  std::erase_if(rigs_, [&](const Ref<InputRig>& r) { return !r || r.get() == &rig; });
}

void Input::applyScript(double now) {
  // Taps of the previous poll go up before new steps run; otherwise a second tap of the same key
  // due now would find it held and make no edge.
  for (KeyCode k : script_.tapUps_) scripted_.up(k);
  script_.tapUps_.clear();
  auto& steps = script_.steps_;
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  std::size_t n = 0;
  // The small tolerance lets a step fire when rounding leaves the clock just short of its time.
  // The steps are sorted, so the first one not yet due ends the loop.
  for (; n < steps.size() && steps[n].at <= now + 1e-9; ++n) {
    auto& s = steps[n];
    switch (s.kind) {
      case ScriptedInput::Step::Down:
        scripted_.down(s.key);
        if (s.value > 0) script_.tapUps_.push_back(s.key);
        break;
      case ScriptedInput::Step::Up:
        scripted_.up(s.key);
        break;
      case ScriptedInput::Step::Axis:
        // Scripted axes last from poll to poll until a step sets them to 0.
        if (s.value == 0)
          scriptAxes_.erase(s.name);
        else
          scriptAxes_[s.name] = s.value;
        break;
      case ScriptedInput::Step::Text:
        // Goes through the same capped queue as device text and is readable this frame, because
        // inputPoll swaps the buffers at its end.
        typeText(s.name);
        break;
    }
  }
  steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(n));
}

PointerHandler* Input::handlerFor(GameObject* hit, GameObject** owner) const {
  // Climbs from the hit object to the root and takes the first enabled handler, so a press on a
  // label inside a button reaches the button. The owner is written only when a handler is found.
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    for (auto& c : t->gameObject().components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* h = dynamic_cast<PointerHandler*>(c.get())) {
        *owner = &t->gameObject();
        return h;
      }
    }
  }
  return nullptr;
}

GameObject* Input::pickCollider(World& world, Vec2 point) const {
  PhysicsWorld* physics = world.system<PhysicsWorld>();
  if (!rayPicker_ && !physics) return nullptr;
  Vec3 origin{}, direction{};
  // A custom ray source takes precedence over the main camera; when it returns false, nothing is
  // picked.
  if (screenRay_) {
    if (!screenRay_(point, origin, direction)) return nullptr;
  } else if (const Camera* cam = Camera::main(world)) {
    const Ray ray = cam->screenPointToRay(point);
    origin = ray.origin;
    direction = ray.direction;
  } else {
    return nullptr;
  }
  // Physics is not null here when there is no picker, thanks to the check at the top.
  return rayPicker_ ? rayPicker_(origin, direction) : physics->pointerTarget(origin, direction);
}

namespace {
void tellComponents(GameObject& o, bool down) {
  // References are collected first because a callback may add or destroy components; those gone by
  // their turn are skipped.
  std::vector<Ref<Component>> targets;
  for (auto& c : o.components())
    if (c->isActiveAndEnabled()) targets.emplace_back(*c);
  for (auto& c : targets) {
    if (!c) continue;
    if (down)
      c->onPointerDown();
    else
      c->onPointerUp();
  }
}
}  // namespace

void Input::dispatchPointers(World& world) {
  std::vector<PointerEventIn> events;
  // Swapped out so that events queued by a handler wait for the next poll and do not disturb this
  // loop.
  events.swap(pointerEvents_);
  for (const PointerEventIn& in : events) {
    if (in.kind == PointerEventIn::Down) {
      if (pointers_.count(in.id)) continue;  // already down
      PointerState st;
      st.pressPosition = st.last = in.position;
      GameObject* hit = uiPicker_ ? uiPicker_(in.position) : nullptr;
      pointerPressed_.emit(hit);
      PointerEvent e{in.id, in.position, in.position, {}, nullptr, false};
      // A UI hit shields the world behind it: colliders are not tried even when no handler is
      // found.
      if (hit) {
        st.ui = true;
        GameObject* owner = nullptr;
        if (PointerHandler* h = handlerFor(hit, &owner)) {
          st.target = Ref<GameObject>(owner);
          e.pressed = owner;
          pointers_[in.id] = st;
          h->pointerDown(e);
          continue;
        }
      } else if (GameObject* obj = pickCollider(world, in.position)) {
        st.collider = Ref<GameObject>(obj);
        pointers_[in.id] = st;
        tellComponents(*obj, true);
        continue;
      }
      pointers_[in.id] = st;  // pressed on nothing: tracked so that its release is consumed
      continue;
    }
    auto it = pointers_.find(in.id);
    if (it == pointers_.end()) continue;
    PointerState& st = it->second;
    PointerEvent e{in.id, in.position, st.pressPosition, in.position - st.last, st.target.get(), false};
    st.last = in.position;
    GameObject* owner = nullptr;
    // Looked up anew for each event, since the handler may have been disabled or destroyed after
    // the press.
    PointerHandler* h = st.target ? handlerFor(st.target.get(), &owner) : nullptr;
    // The search climbs, so it can end at an ancestor's handler, which never got the press and
    // must not get the rest.
    if (h && owner != st.target.get()) h = nullptr;  // the handler went away
    if (in.kind == PointerEventIn::Move) {
      if (h) h->pointerDrag(e);
      continue;
    }
    // Up.
    PointerState done = st;
    // The entry goes before any callback runs; the copy is needed because st refers into the
    // erased entry.
    pointers_.erase(it);
    if (h) {
      GameObject* now = uiPicker_ ? uiPicker_(in.position) : nullptr;
      // Releasing on the pressed object or on something inside it counts as over it.
      e.overPressed = now && (now == done.target.get() || now->transform().isChildOf(done.target->transform()));
      h->pointerUp(e);
    } else if (done.collider) {
      // The object hears of the release only if the pointer is still on it: pressed on one and
      // released over another, neither is told.
      if (pickCollider(world, in.position) == done.collider.get()) tellComponents(*done.collider, false);
    }
  }
}

void Input::inputPoll(World& world) {
  // Script and pointers come before the merge, so what they change on keys, rigs and text counts
  // in this same frame.
  applyScript(world.time().unscaledTime);
  dispatchPointers(world);
  std::erase_if(rigs_, [](const Ref<InputRig>& r) { return !r; });

  // Gamepad buttons as keys.
  for (auto [button, key] : gamepadBindings_) {
    bool down = false;
    // The key stays down while at least one connected pad holds the button; a pad that disconnects
    // counts as letting go.
    for (auto& g : gamepads_) down = down || (g.connected && g.buttons[button]);
    gamepadKeys_.set(key, down);
  }

  const bool rig = rigActive();
  KeySet held = scripted_.held, pressed = scripted_.pressed, released = scripted_.released;
  auto merge = [&](const KeyTrack& t) {
    held |= t.held;
    pressed |= t.pressed;
    released |= t.released;
  };
  std::vector<InputRig*> activeRigs;
  for (auto& r : rigs_)
    if (r && r->isActiveAndEnabled()) activeRigs.push_back(r.get());
  if (rig) {
    for (InputRig* r : activeRigs) merge(r->switches_);
    merge(gamepadKeys_);
  } else {
    merge(keyboard_);
    merge(mouseButtons_);
  }
  held_ = held;
  pressed_ = pressed;
  released_ = released;
  // Edges are consumed whether or not their source was listened to.
  for (KeyTrack* t : {&keyboard_, &mouseButtons_, &scripted_, &gamepadKeys_}) t->pressed.reset(), t->released.reset();
  // Inactive rigs are cleared too, so an edge from that time does not surface once they are
  // enabled.
  for (auto& r : rigs_)
    if (r) r->switches_.pressed.reset(), r->switches_.released.reset();

  // Axes.
  axes_.clear();
  // Reads the merged keys, so scripted keys and rig switches steer as well. Opposite keys cancel
  // out: A and D together give 0.
  auto keyAxis = [&](KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
    const bool neg = held_.test(idx(neg1)) || held_.test(idx(neg2));
    const bool pos = held_.test(idx(pos1)) || held_.test(idx(pos2));
    return static_cast<float>(pos) - static_cast<float>(neg);
  };
  axes_["Horizontal"] = keyAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow);
  axes_["Vertical"] = keyAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow);
  axes_["Mouse X"] = 0;
  axes_["Mouse Y"] = 0;
  if (rig) {
    // Sources compete and are not added up: a held D at 1 and a stick at 0.4 give 1.
    for (InputRig* r : activeRigs) {
      for (auto& [name, v] : r->axes_) strongest(axes_, name, v);
      for (auto& [name, v] : r->deltas_) strongest(axes_, name, v);
    }
    for (auto& g : gamepads_) {
      if (!g.connected) continue;
      const Vec2 l = clampLength(finiteOr0(g.leftStick), 1), rs = clampLength(finiteOr0(g.rightStick), 1);
      strongest(axes_, "Horizontal", l.x);
      strongest(axes_, "Vertical", l.y);
      strongest(axes_, "Mouse X", rs.x * gamepadLookScale);
      strongest(axes_, "Mouse Y", rs.y * gamepadLookScale);
    }
  } else {
    // Moving 20 pixels within the frame gives 2.
    strongest(axes_, "Mouse X", mouseDelta_.x * kMousePerPixel);
    strongest(axes_, "Mouse Y", mouseDelta_.y * kMousePerPixel);
  }
  for (auto& [name, v] : scriptAxes_) strongest(axes_, name, v);
  // Cleared even while a rig is active, or the movement would pile up and jump when the mouse is
  // read again.
  mouseDelta_ = {};
  for (auto& r : rigs_)
    if (r) r->deltas_.clear();

  // Text is readable for one frame: the swap brings in what was pending, and the clear discards
  // the previous frame's text.
  typedThisFrame_.swap(typedPending_);
  typedPending_.clear();
}

}  // namespace engine
