#pragma once
// Steps one or several worlds until a condition holds, for tests and headless runs.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <span>

namespace engine {

class World;

struct StepOptions {
  float dt = 1.0f / 60.0f;                        // game time of one frame, exact
  std::chrono::milliseconds wallLimit{10'000};    // give up after this much wall time
  int maxFrames = 1'000'000;                      // and after this many frames of each world
  // Runs between rounds of steps; the network installs one that services sockets with a
  // short wait, so that exact game-time steps never outrun real sockets.
  std::function<void()> between;
};

// Options whose rounds pause briefly, like a real frame loop: for waits on work that runs on
// other threads (HTTP transfers), where frames that take no time would use up the frame limit
// long before a loaded machine answers.
StepOptions pacedSteps(std::chrono::milliseconds pause = std::chrono::milliseconds(1));

// The hook used when StepOptions::between is empty.
void setDefaultBetweenSteps(std::function<void()> hook);

// Steps every world once per round, in order, until `done` returns true (checked before the
// first round and after each). Returns whether it held.
bool stepUntil(std::span<World* const> worlds, const std::function<bool()>& done, const StepOptions& options = {});
bool stepUntil(World& world, const std::function<bool()>& done, const StepOptions& options = {});
// Steps for a fixed number of frames.
void stepFrames(std::span<World* const> worlds, int frames, const StepOptions& options = {});
void stepFrames(World& world, int frames, const StepOptions& options = {});

}  // namespace engine
