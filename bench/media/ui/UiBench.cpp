// Cost of the UI's per-frame work: finding the element under a pointer, and laying out a list.

#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/media/render/Camera.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/Layout.h"
#include "engine/media/ui/RectTransform.h"

namespace {

using namespace engine;

// A canvas with one vertical list of `rows` rows, each an image with a text label.
struct ListScene {
  World world;
  // Declared after the world because members are built in order and destroyed in reverse: the
  // scope needs a live world at both ends.
  WorldScope scope{world};
  RectTransform* list = nullptr;

  explicit ListScene(int rows) {
    screen(world) = Screen{1280, 720};
    auto& canvasObject = world.createObject("Canvas");
    canvasObject.addComponent<Canvas>();
    auto& listObject = world.createObject("list", &canvasObject.transform());
    list = &listObject.addComponent<RectTransform>();
    // Anchors and pivot share one corner, so the list keeps its place there whatever its height.
    // Rows of 20 with a spacing of 2 make 30 rows 658 high, while 300 rows run far past the 720 of
    // the screen.
    list->setAnchors({0, 1}, {0, 1});
    list->setPivot({0, 1});
    list->setSizeDelta({400, 0});
    listObject.addComponent<VerticalLayout>().spacing = 2;
    for (int i = 0; i < rows; ++i) {
      auto& row = world.createObject("row", &listObject.transform());
      row.addComponent<RectTransform>().setSizeDelta({400, 20});
      row.addComponent<Image>();
      auto& label = world.createObject("label", &row.transform());
      label.addComponent<RectTransform>().setSizeDelta({380, 18});
      label.addComponent<Text>().setText("line");
    }
    // Lays everything out before timing starts, so the raycasts meet finished rectangles.
    Canvas::forceUpdateCanvases(world);
  }
};

void BM_RaycastList(benchmark::State& state) {
  ListScene scene(static_cast<int>(state.range(0)));
  auto& ui = UiSystem::of(scene.world);
  float y = 719;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui.raycast({100, y}));
    // Sweeps the pointer in steps of 7, less than a row's height, so no row is skipped: 719, 712
    // and so on to 5, then -2, then back to 719.
    y = y > 1 ? y - 7 : 719;
  }
}
BENCHMARK(BM_RaycastList)->Arg(30)->Arg(300);

void BM_LayoutRefresh(benchmark::State& state) {
  ListScene scene(static_cast<int>(state.range(0)));
  // Nothing changes between passes, so this times the refresh of an unchanged list.
  for (auto _ : state) Canvas::forceUpdateCanvases(scene.world);
}
BENCHMARK(BM_LayoutRefresh)->Arg(30)->Arg(300);

}  // namespace

BENCHMARK_MAIN();
