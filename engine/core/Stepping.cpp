#include "engine/core/Stepping.h"

#include <thread>

#include "engine/core/World.h"

namespace engine {

namespace {
std::function<void()>& defaultBetween() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

StepOptions pacedSteps(std::chrono::milliseconds pause) {
  StepOptions o;
  o.between = [pause] { std::this_thread::sleep_for(pause); };
  return o;
}

void setDefaultBetweenSteps(std::function<void()> hook) { defaultBetween() = std::move(hook); }

bool stepUntil(std::span<World* const> worlds, const std::function<bool()>& done, const StepOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.wallLimit;
  const auto& between = options.between ? options.between : defaultBetween();
  for (int frame = 0;; ++frame) {
    if (done()) return true;
    if (frame >= options.maxFrames || std::chrono::steady_clock::now() >= deadline) return false;
    for (World* w : worlds) w->step(options.dt);
    if (between) between();
  }
}

bool stepUntil(World& world, const std::function<bool()>& done, const StepOptions& options) {
  World* one[] = {&world};
  return stepUntil(one, done, options);
}

void stepFrames(std::span<World* const> worlds, int frames, const StepOptions& options) {
  int n = 0;
  StepOptions o = options;
  o.wallLimit = std::chrono::hours(24);
  o.maxFrames = frames;
  stepUntil(worlds, [&] { return n++ >= frames; }, o);
}

void stepFrames(World& world, int frames, const StepOptions& options) {
  World* one[] = {&world};
  stepFrames(one, frames, options);
}

}  // namespace engine
