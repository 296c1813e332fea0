/*
 * Drives worlds frame by frame until a condition or a limit is reached, and lets those loops wait
 * on sockets between rounds. Each TrafficSource enters a process-wide set when constructed;
 * waitForTraffic polls that whole set or a given list. stepUntil holds the only loop, and the
 * other stepping functions call it with adjusted arguments.
 */
#include "engine/core/Stepping.h"

#include <poll.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/World.h"

namespace engine {

namespace {
// A static inside a function is built on first use, so the hook can be installed even during
// static initialisation.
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

// ---- traffic ---------------------------------------------------------------------------------

namespace {

// Every watched source, for the wait between steps.
std::mutex& sourcesMutex() {
  static std::mutex m;
  return m;
}
std::set<const TrafficSource*>& sources() {
  static std::set<const TrafficSource*> s;
  return s;
}

// poll rather than select: a process with many clients has sockets beyond select's limit.
void pollSockets(std::vector<pollfd>& fds, std::chrono::microseconds wait) {
  const auto us = std::max<std::int64_t>(0, wait.count());
  // Splits microseconds into seconds and nanoseconds: 2500000 becomes 2 s and 500000000 ns.
  const timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  // With nothing to watch it still waits the full time, so the pace of the caller's loop stays the
  // same.
  if (fds.empty()) {
    std::this_thread::sleep_for(wait);
    return;
  }
  if (ppoll(fds.data(), fds.size(), &ts, nullptr) < 0)
    for (auto& f : fds) f.revents = 0;
}

}  // namespace

TrafficSource::TrafficSource() {
  std::lock_guard lock(sourcesMutex());
  sources().insert(this);
}

TrafficSource::~TrafficSource() { leaveTraffic(); }

void TrafficSource::leaveTraffic() {
  // The flag makes a second call harmless: a derived destructor may leave early and the base
  // destructor then does nothing.
  if (!watched_) return;
  watched_ = false;
  std::lock_guard lock(sourcesMutex());
  sources().erase(this);
}

void waitForTraffic(std::chrono::microseconds wait) {
  std::vector<pollfd> fds;
  {
    // Held while each source is asked for its socket, but released before the poll. trafficSocket
    // must therefore not create or destroy a source, which would lock this mutex again.
    std::lock_guard lock(sourcesMutex());
    for (const TrafficSource* s : sources())
      if (const int fd = s->trafficSocket(); fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  pollSockets(fds, wait);
}

void waitForTraffic(std::span<const TrafficSource* const> list, std::chrono::microseconds wait,
                    std::vector<char>& ready) {
  std::vector<pollfd> fds;
  // Maps each polled descriptor back to its place in list. Sockets 5, -1 and 7 give the owners 0
  // and 2, and ready[1] stays 0.
  std::vector<std::size_t> owner;
  fds.reserve(list.size());
  owner.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int fd = list[i] ? list[i]->trafficSocket() : -1;
    if (fd < 0) continue;
    fds.push_back({fd, POLLIN, 0});
    owner.push_back(i);
  }
  pollSockets(fds, wait);
  ready.assign(list.size(), 0);
  for (std::size_t k = 0; k < fds.size(); ++k)
    if (fds[k].revents != 0) ready[owner[k]] = 1;
}

bool stepUntil(std::span<World* const> worlds, const std::function<bool()>& done, const StepOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.wallLimit;
  const auto& between = options.between ? options.between : defaultBetween();
  for (int frame = 0;; ++frame) {
    // Tested before the limits, so a condition met by the last allowed frame still counts as
    // success.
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
  // The counter goes up at each check: for 2 frames the checks see 0, 1 and 2, and the third one
  // stops after two steps. The limits above are replaced so that the defaults do not end a long
  // run early.
  stepUntil(worlds, [&] { return n++ >= frames; }, o);
}

void stepFrames(World& world, int frames, const StepOptions& options) {
  World* one[] = {&world};
  stepFrames(one, frames, options);
}

}  // namespace engine
