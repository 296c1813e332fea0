#pragma once
// Steps one or several worlds until a condition holds, for tests and headless runs.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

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

// Something with a socket that the wait between steps watches (a network connection). It is
// watched from construction until leaveTraffic() or its destruction.
class TrafficSource {
 public:
  TrafficSource();
  TrafficSource(const TrafficSource&) = delete;
  TrafficSource& operator=(const TrafficSource&) = delete;
  // The socket to watch, -1 while there is none; called from the thread that waits.
  virtual int trafficSocket() const = 0;

 protected:
  virtual ~TrafficSource();
  // For a source that must stop being watched before its own members go.
  void leaveTraffic();

 private:
  bool watched_ = true;
};

// Waits up to `wait` for something to read on the socket of any live source.
void waitForTraffic(std::chrono::microseconds wait);
// Waits up to `wait` on these sources; ready[i] tells whether sources[i] has something to read.
void waitForTraffic(std::span<const TrafficSource* const> sources, std::chrono::microseconds wait,
                    std::vector<char>& ready);

// Steps every world once per round, in order, until `done` returns true (checked before the
// first round and after each). Returns whether it held.
bool stepUntil(std::span<World* const> worlds, const std::function<bool()>& done, const StepOptions& options = {});
bool stepUntil(World& world, const std::function<bool()>& done, const StepOptions& options = {});
// Steps for a fixed number of frames.
void stepFrames(std::span<World* const> worlds, int frames, const StepOptions& options = {});
void stepFrames(World& world, int frames, const StepOptions& options = {});

}  // namespace engine
