/*
 * Places canvases, runs their layouts and finds the graphic under a screen point. A canvas
 * registers with the world's UI system when enabled; the system lays the registered ones out each
 * frame and searches them on a pointer query. The layout pass and the object walk both stop at
 * inactive objects and at nested canvases, which are registered on their own. The picker installed
 * in the input layer calls raycast(), which goes from the topmost graphic downwards and asks
 * accepts() about each.
 */
#include "engine/media/ui/Canvas.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/render/Camera.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/Layout.h"
#include "engine/media/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return getComponent<RectTransform>(); }

// ---- canvas ------------------------------------------------------------------------------------

const Camera* Canvas::camera() const {
  if (mode == CanvasMode::ScreenOverlay) return nullptr;
  if (eventCamera) return eventCamera.get();
  return Camera::main(world());
}

void Canvas::onCreate() {
  // updateLayout() gives up without a rectangle, so a canvas makes sure it has one.
  if (!getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
}

void Canvas::onEnable() {
  auto& list = UiSystem::of(world()).canvases_;
  // A canvas already listed keeps its place: the list is in order of enabling, which decides
  // between equal sort orders.
  for (auto& c : list)
    if (c.get() == this) return;
  list.emplace_back(*this);
}

void Canvas::onDisable() {
  std::erase_if(UiSystem::of(world()).canvases_, [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

namespace {

// Children's layouts before their parent's; nested canvases lay themselves out.
void layoutTree(GameObject& o, bool root) {
  if (!o.activeInHierarchy()) return;
  // The root flag lets the walk start at a canvas without being stopped by that canvas itself.
  if (!root && o.getComponent<Canvas>()) return;
  for (Transform* c : o.transform().children()) layoutTree(c->gameObject(), false);
  for (LayoutGroup* g : o.getComponents<LayoutGroup>())
    if (g->enabled()) g->applyLayout();
}

}  // namespace

void Canvas::updateLayout() {
  auto* rt = getComponent<RectTransform>();
  if (!rt) return;
  // A screen overlay that is not inside another element covers the screen, also when it sits
  // under a scene object (a body's heads-up display): it is placed in world space, where UI
  // units are screen pixels. Its parents are expected to be unscaled.
  if (mode == CanvasMode::ScreenOverlay && !rt->parentRect()) {
    const Screen& s = screen(world());
    // The factor divides the screen size below, so zero, negative and non-finite values fall back
    // to 1.
    const float scale = std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1;
    rt->setPivot({0.5f, 0.5f});
    // A 1920 x 1080 screen at scale 2 gets a 960 x 540 rectangle, which the local scale of 2
    // brings back to the full screen. With the pivot in the middle and the position at half the
    // screen, it spans 0 to 1920 across.
    rt->setSizeDelta({static_cast<float>(s.width) / scale, static_cast<float>(s.height) / scale});
    transform().setPositionAndRotation({s.width / 2.0f, s.height / 2.0f, 0}, Quat::identity());
    transform().setLocalScale({scale, scale, scale});
  }
  // Runs after the resize, so that the layout groups see the canvas at its new size.
  layoutTree(gameObject(), true);
}

void Canvas::forceUpdateCanvases(World& world) {
  // Enabling a canvas adds the system, so without one there is nothing to lay out and none is
  // created here.
  if (auto* ui = world.system<UiSystem>()) {
    // Works on a copy, because a canvas enabled or disabled during a layout changes the list
    // itself.
    const auto canvases = ui->canvases_;
    for (auto& c : canvases)
      if (c) c->updateLayout();
  }
}

void Canvas::forceUpdateCanvases() { forceUpdateCanvases(World::current()); }

// ---- UI system -----------------------------------------------------------------------------------

UiSystem& UiSystem::of(World& world) {
  if (auto* ui = world.system<UiSystem>()) return *ui;
  // The hooks below are installed only along with the system, so a press is not handled twice.
  // They hold references to the system and the world, and must not be called after either is gone.
  auto& ui = world.addSystem<UiSystem>();
  Input::of(world).setUiPicker([&ui](Vec2 p) -> GameObject* {
    Graphic* g = ui.raycast(p);
    return g ? &g->gameObject() : nullptr;
  });
  // A press anywhere else ends the editing of the focused field.
  Input::of(world).pointerPressed().connect([&world](GameObject* hit) {
    // A press on the field or on an object below it keeps the focus; a press on nothing ends it.
    for (InputField* f : world.findAll<InputField>())
      if (f->isFocused() && (!hit || (hit != &f->gameObject() && !hit->transform().isChildOf(f->transform()))))
        f->deactivate();
  });
  return ui;
}

namespace {

void objectsInOrder(GameObject& o, bool root, std::vector<GameObject*>& out) {
  if (!o.activeInHierarchy()) return;
  if (!root && o.getComponent<Canvas>()) return;
  out.push_back(&o);
  for (Transform* c : o.transform().children()) objectsInOrder(c->gameObject(), false, out);
}

void drawOrder(GameObject& o, std::vector<Graphic*>& out) {
  std::vector<GameObject*> objects;
  objectsInOrder(o, true, objects);
  for (GameObject* g : objects)
    for (Graphic* graphic : g->getComponents<Graphic>()) out.push_back(graphic);
}

bool accepts(Graphic& g, const Canvas& canvas, Vec2 point) {
  if (!g.raycastTarget || !g.isActiveAndEnabled()) return false;
  const RectTransform* rt = g.rectTransform();
  if (!rt) return false;
  const Camera* cam = canvas.camera();
  // An overlay has a null camera by design, so a world-space canvas that lacks one must be turned
  // away before the conversion below.
  if (canvas.mode == CanvasMode::WorldSpace && !cam) return false;
  Vec2 local;
  if (!screenPointToLocalPoint(*rt, point, cam, local) || !rt->rect().contains(local)) return false;
  // Masks above it clip it.
  for (Transform* t = g.transform().parent(); t; t = t->parent()) {
    // The walk starts at the parent, so a mask on the graphic's own object does not clip it.
    GameObject& a = t->gameObject();
    if (auto* mask = a.getComponent<RectMask>(); mask && mask->isActiveAndEnabled()) {
      const RectTransform* mr = a.getComponent<RectTransform>();
      Vec2 ml;
      // A mask without a rectangle, or one the point cannot be converted for, clips everything
      // below it.
      if (!mr || !screenPointToLocalPoint(*mr, point, cam, ml) || !mr->rect().contains(ml)) return false;
    }
    // Stops after the canvas has been tested: its own mask counts, those further up do not.
    if (&a == &canvas.gameObject()) break;
  }
  for (auto& c : g.gameObject().components()) {
    if (!c->isActiveAndEnabled()) continue;
    // One active filter that refuses is enough to let the point fall through to the graphic
    // behind.
    if (auto* f = dynamic_cast<HitTestFilter*>(c.get()); f && !f->AcceptsHit(point, cam)) return false;
  }
  return true;
}

}  // namespace

Graphic* UiSystem::raycast(Vec2 point) const {
  std::vector<Canvas*> canvases;
  for (auto& c : canvases_)
    if (c && c->isActiveAndEnabled()) canvases.push_back(c.get());
  // Higher sort order first; among equals the one enabled last is on top.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder > b->sortOrder; });
  std::vector<Graphic*> graphics;
  // Canvases A (order 0), B (0) and C (1), enabled in that order, sort to C, A, B. The runs are C,
  // then A and B taken backwards, so the search goes C, B, A.
  for (auto it = canvases.begin(); it != canvases.end();) {
    // Walk each run of equal sort order from the last enabled.
    auto end = std::find_if(it, canvases.end(), [&](Canvas* c) { return c->sortOrder != (*it)->sortOrder; });
    for (auto c = end; c != it;) {
      --c;
      graphics.clear();
      drawOrder((*c)->gameObject(), graphics);
      for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
        if (accepts(**g, **c, point)) return *g;
    }
    it = end;
  }
  return nullptr;
}

void canvasObjects(Canvas& canvas, std::vector<GameObject*>& out) {
  out.clear();
  objectsInOrder(canvas.gameObject(), true, out);
}

// raycast() visits the canvases in the reverse of this order, so what is drawn last is hit first;
// a change to one must be matched in the other.
void UiSystem::canvasesInDrawOrder(std::vector<Canvas*>& out) const {
  out.clear();
  for (auto& c : canvases_)
    if (c && c->isActiveAndEnabled()) out.push_back(c.get());
  // Insertion keeps equals in the order they were enabled, without a buffer.
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t j = i; j > 0 && out[j]->sortOrder < out[j - 1]->sortOrder; --j) std::swap(out[j], out[j - 1]);
}

void UiSystem::render(World&) {
  const auto canvases = canvases_;
  for (auto& c : canvases)
    if (c && c->isActiveAndEnabled()) c->updateLayout();
}

}  // namespace engine
