/*
 * Turns pointer events and typed text into changes of buttons, sliders, input fields and scroll
 * views. Slider values and field texts each pass through one method, which ignores an unchanged
 * value and stores a new one before invoking the event, so handlers see the current state.
 * Assigned and typed text share one UTF-8 decoder, and broken bytes and control characters are
 * dropped. Sliders and scroll views compute in the local space of a rectangle, so their results
 * follow its placement and scale.
 */
#include <cmath>

#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/media/input/Input.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/media/ui/Slider.h"

namespace engine {

namespace {
const Camera* eventCameraOf(const Component& c) {
  const Canvas* canvas = c.gameObject().getComponentInParent<Canvas>();
  return canvas ? canvas->camera() : nullptr;
}
}  // namespace

// ---- button ------------------------------------------------------------------------------------

void Button::pointerDown(const PointerEvent&) { pressed_ = interactable; }

void Button::pointerUp(const PointerEvent& e) {
  // interactable is tested again because it may have been switched off since the press.
  const bool click = pressed_ && e.overPressed && interactable && isActiveAndEnabled();
  // Cleared before the event, so a click handler finds the button released.
  pressed_ = false;
  if (click) onClick.invoke();
}

// ---- slider ------------------------------------------------------------------------------------

void Slider::assign(float v) {
  if (!std::isfinite(v)) return;
  // The limits may be given in reverse. With min 10 and max 0 the value is clamped to 0..10, while
  // a normalised 0.25 still runs from min to max and gives 7.5.
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value_) return;
  value_ = v;
  onValueChanged.invoke(value_);
}

void Slider::setMinValue(float v) {
  if (!std::isfinite(v)) return;
  min_ = v;
  // Pulls the value into the new range: with max 10 and value 3, a minimum of 5 moves it to 5 and
  // invokes the event.
  assign(value_);
}

void Slider::setMaxValue(float v) {
  if (!std::isfinite(v)) return;
  max_ = v;
  assign(value_);
}

void Slider::setValue(float v) { assign(v); }

float Slider::normalizedValue() const { return inverseLerp(min_, max_, value_); }

void Slider::setNormalizedValue(float t) {
  if (std::isfinite(t)) assign(lerpUnclamped(min_, max_, clamp01(t)));
}

void Slider::dragTo(Vec2 screenPoint) {
  if (!interactable) return;
  auto* rt = getComponent<RectTransform>();
  Vec2 local;
  if (!rt || !screenPointToLocalPoint(*rt, screenPoint, eventCameraOf(*this), local)) return;
  const UiRect r = rt->rect();
  if (r.width <= 0) return;
  // With the left edge at -100 and a width of 200, a local x of 50 gives 0.75. Points past the
  // ends are clamped by the callee.
  setNormalizedValue((local.x - r.x) / r.width);
}

void Slider::pointerDown(const PointerEvent& e) { dragTo(e.position); }
void Slider::pointerDrag(const PointerEvent& e) { dragTo(e.position); }

// ---- text --------------------------------------------------------------------------------------

namespace {

// The code point at i and its length in bytes; length 0 for broken UTF-8.
std::uint32_t decode(const std::string& s, std::size_t i, std::size_t& len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // Stays 0 until the whole sequence has been checked. Callers must test the length and not the
  // result, as a NUL character also decodes to 0.
  len = 0;
  std::uint32_t cp;
  std::size_t n;
  if (c < 0x80) {
    len = 1;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F, n = 2;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F, n = 3;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07, n = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is refused before its missing bytes are read.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9, 3 shifted by six plus 0x29 gives 0xE9.
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point are refused.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // The bytes C0 80 decode to 0, less than the 0x80 a two-byte form must reach, so they are
  // refused.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  len = n;
  return cp;
}

bool isControl(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Removes continuation bytes from the end and then the lead byte, so one whole code point goes.
// Relies on the text being valid UTF-8.
void popCharacter(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

}  // namespace

std::size_t utf8Length(const std::string& text) {
  std::size_t n = 0;
  // Broken input moves on by one byte, which keeps the loop advancing and lets decoding resume at
  // the next valid character.
  for (std::size_t i = 0, len = 0; i < text.size(); i += len ? len : 1) {
    decode(text, i, len);
    if (len) ++n;
  }
  return n;
}

std::string cleanText(const std::string& text, std::size_t limit) {
  std::string out;
  std::size_t count = 0;
  // The limit counts kept code points, not bytes, and 0 means none. A limit of 3 turns a, tab, b,
  // c, d into "abc".
  for (std::size_t i = 0, len = 0; i < text.size() && (limit == 0 || count < limit); i += len ? len : 1) {
    const std::uint32_t cp = decode(text, i, len);
    if (!len || isControl(cp)) continue;
    out.append(text, i, len);
    ++count;
  }
  return out;
}

// ---- input field -------------------------------------------------------------------------------

void InputField::changeTo(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (textComponent) textComponent->setText(text_);
  onValueChanged.invoke(text_);
}

void InputField::setText(std::string text) { changeTo(cleanText(text, static_cast<std::size_t>(limit_))); }

void InputField::setCharacterLimit(int limit) {
  limit_ = std::max(0, limit);
  // Lowering the limit may shorten the text and invoke the change event; lifting it to 0 leaves
  // the text alone.
  if (limit_ > 0) changeTo(cleanText(text_, static_cast<std::size_t>(limit_)));
}

void InputField::activate() {
  if (focused_ || !interactable) return;
  // Other fields end their editing, with their end events, before this one takes the focus.
  for (InputField* other : world().findAll<InputField>())
    if (other != this) other->deactivate();
  focused_ = true;
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared before the event, so a handler that deactivates the field again does not invoke it
  // twice.
  focused_ = false;
  onEndEdit.invoke(text_);
}

void InputField::pointerDown(const PointerEvent&) { activate(); }

// Disabling a focused field therefore also invokes its end event.
void InputField::onDisable() { deactivate(); }

void InputField::onUpdate() {
  if (!focused_) return;
  const std::string& typed = Input::of(world()).typedText();
  if (typed.empty()) return;
  // The frame's typing is gathered in a copy, so several keys cause at most one change event. "ab"
  // followed by c, backspace and d arrives as "abd".
  std::string next = text_;
  std::size_t count = utf8Length(next);
  bool submit = false;
  for (std::size_t i = 0, len = 0; i < typed.size() && !submit; i += len ? len : 1) {
    const std::uint32_t cp = decode(typed, i, len);
    if (!len) continue;
    if (cp == 0x08 || cp == 0x7F) {
      if (count > 0) popCharacter(next), --count;
    } else if (cp == '\n' || cp == '\r') {
      // Ends the loop, so anything typed after the line break in the same frame is dropped.
      submit = true;
    } else if (!isControl(cp) && (limit_ == 0 || count < static_cast<std::size_t>(limit_))) {
      next.append(typed, i, len);
      ++count;
    }
  }
  // Applied before deactivate(), so that the end event carries the final text.
  changeTo(std::move(next));
  if (submit) deactivate();
}

// ---- scroll view -------------------------------------------------------------------------------

RectTransform* ScrollView::view() const {
  if (viewport) return viewport.get();
  return getComponent<RectTransform>();
}

bool ScrollView::bounds(float& viewMin, float& viewSize, float& contentMin, float& contentSize, int axis) const {
  RectTransform* v = view();
  RectTransform* c = content.get();
  if (!v || !c) return false;
  const UiRect vr = v->rect();
  const UiRect cr = c->rect();
  // Opposite corners of the content go through world space into the viewport's local space, so
  // both sizes are in the same units. The minimum and absolute difference below allow for a
  // mirrored axis.
  const Vec3 a = v->transform().inverseTransformPoint(c->transform().transformPoint({cr.x, cr.y, 0}));
  const Vec3 b = v->transform().inverseTransformPoint(c->transform().transformPoint({cr.x + cr.width, cr.y + cr.height, 0}));
  viewMin = axis == 0 ? vr.x : vr.y;
  viewSize = axis == 0 ? vr.width : vr.height;
  contentMin = axis == 0 ? std::min(a.x, b.x) : std::min(a.y, b.y);
  contentSize = axis == 0 ? std::fabs(b.x - a.x) : std::fabs(b.y - a.y);
  return std::isfinite(contentMin) && std::isfinite(contentSize);
}

float ScrollView::normalized(int axis) const {
  float viewMin, viewSize, contentMin, contentSize;
  if (!bounds(viewMin, viewSize, contentMin, contentSize, axis)) return 0;
  const float hidden = contentSize - viewSize;
  // With nothing to scroll the division would be by almost zero or a negative size, so the result
  // is just one end or the other.
  if (hidden < 0.001f) return viewMin > contentMin ? 1.0f : 0.0f;
  // A viewport from 0 with size 100 over content from -50 with size 300 hides 200 and gives 0.25.
  // 0 means the lower or left edges meet, 1 the upper or right ones.
  return (viewMin - contentMin) / hidden;
}

void ScrollView::setNormalized(int axis, float value) {
  float viewMin, viewSize, contentMin, contentSize;
  if (!std::isfinite(value) || !bounds(viewMin, viewSize, contentMin, contentSize, axis)) return;
  const float hidden = std::max(0.0f, contentSize - viewSize);
  // In that same example a value of 0.5 wants the content at -100, so it moves by -50.
  const float delta = (viewMin - clamp01(value) * hidden) - contentMin;
  if (delta == 0) return;
  Transform& vt = view()->transform();
  // Subtracting the transformed origin removes the viewport's position and leaves the shift as a
  // world-space direction with its scale.
  const Vec3 step = vt.transformPoint(axis == 0 ? Vec3{delta, 0, 0} : Vec3{0, delta, 0}) - vt.transformPoint({0, 0, 0});
  Transform& ct = content->transform();
  ct.setPosition(ct.position() + step);
}

void ScrollView::pointerDrag(const PointerEvent& e) {
  if (!content || !view()) return;
  Transform& ct = content->transform();
  const Vec3 move{horizontal ? e.delta.x : 0, vertical ? e.delta.y : 0, 0};
  ct.setPosition(ct.position() + move);
  // Keep the content over the viewport.
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal : vertical)) continue;
    const float n = normalized(axis);
    // Only an overshoot is corrected: a drag that reaches 1.2 is brought back to 1.
    if (n < 0 || n > 1) setNormalized(axis, clamp01(n));
  }
}

}  // namespace engine
