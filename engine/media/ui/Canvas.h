#pragma once
// A canvas is the root of a tree of UI elements. A screen overlay covers the screen, whose
// pixels are its world units (scaled by `scaleFactor`); a world-space canvas is placed like any
// object and takes pointer presses through its event camera.
//
// The UI system of a world keeps the layout current once a frame (before the picture is drawn)
// and, on demand, at once; it answers the input layer's question which element is under a
// screen point.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/math/Vec.h"

namespace engine {

class Camera;
class GameObject;
class Graphic;
class RectTransform;
class World;

enum class CanvasMode { ScreenOverlay, WorldSpace };

class Canvas : public Component {
 public:
  CanvasMode mode = CanvasMode::ScreenOverlay;
  float scaleFactor = 1;
  int sortOrder = 0;  // higher draws on top and is hit first
  Ref<Camera> eventCamera;  // world-space canvases; null: the main camera

  const Camera* camera() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // Lays out every canvas of the world now: sizes, layouts and positions are current after it.
  static void forceUpdateCanvases(World& world);
  static void forceUpdateCanvases();

  void updateLayout();
};

// The active objects of a canvas in drawing order (parents before their children, children in
// order), leaving out nested canvases, which draw themselves; fills `out`, cleared first.
void canvasObjects(Canvas& canvas, std::vector<GameObject*>& out);

class UiSystem : public WorldSystem {
 public:
  // The world's UI system, added on first use; it installs itself as the input layer's picker.
  static UiSystem& of(World& world);

  // The topmost graphic under a screen point that accepts the hit, or null.
  Graphic* raycast(Vec2 screenPoint) const;

  SystemOrder order() const override { return SystemOrder::Ui; }
  void render(World& world) override;

  // The enabled canvases as they are drawn: ascending sort order, among equals the one enabled
  // last on top (so last); fills `out`, cleared first.
  void canvasesInDrawOrder(std::vector<Canvas*>& out) const;

 private:
  friend class Canvas;
  std::vector<Ref<Canvas>> canvases_;
};

}  // namespace engine
