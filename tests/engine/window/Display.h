#pragma once
// The window tests' own X server: Xvfb on a display number it picks itself, Mesa's software
// OpenGL, and SDL's disk audio driver writing to a file of this process. Started once per test
// process, so tests run side by side without sharing a display.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/media/window/Window.h"

namespace engine::test {

// The folder the screenshots and sound files go to (under the build folder).
std::string outputDir();
// The file the disk audio driver writes for this process.
std::string soundFile();

// A hidden window of the given size on the test display; fails the test when none opens.
std::unique_ptr<Window> openWindow(int width = 640, int height = 360);

// A frame read back from the window.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the bottom up
  Color32 at(int x, int y) const;
  // Pixels in the box (x, y: bottom-left; in pixels) that differ from `background` by more
  // than `tolerance` on some channel.
  int differing(int x, int y, int w, int h, Color32 background, int tolerance = 40) const;
  // The PNG under the output folder, named after the test.
  void save(const std::string& name) const;
};
Picture grab(const Window& window);

// Steps the world `frames` times, a 60th of a second each, pumping the window's events first.
void frames(World& world, Window& window, int frames);

// Colours close to each other, channel by channel.
bool near(Color32 a, Color32 b, int tolerance);

}  // namespace engine::test
