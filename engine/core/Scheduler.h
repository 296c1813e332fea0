/*
 * Keeps two lists for one world: started routines and timed method calls, both tied to an owning
 * component. Routines enter through start and are continued by the three resume passes; calls
 * enter through invoke and are run by runInvokes. Both are looked up by owner and name, and a
 * routine can also be stopped by the id that start returned.
 */
#pragma once
// The routines and repeating calls of one world, resumed at their phases of the frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;
class World;

class Scheduler {
 public:
  explicit Scheduler(World& world) : world_(world) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  RoutineId start(Component& owner, std::string name, Routine routine);
  void stop(RoutineId id);
  void stop(const Component& owner, std::string_view name);
  void stopAll(const Component& owner);
  int count(const Component& owner, std::string_view name) const;
  std::size_t size() const;

  // The resume passes of the frame.
  void resumeFixedStep();
  void resumeFrame();
  void resumeEndOfFrame();
  bool inEndOfFramePass() const { return inEndOfFrame_; }

  void invoke(Component& owner, std::string_view method, float delay, float period);
  void cancelInvoke(const Component& owner, std::string_view method);  // empty: all
  bool isInvoking(const Component& owner, std::string_view method) const;
  void runInvokes();

  // Drops everything of a component that goes away.
  void forget(const Component& owner);

 private:
  struct Entry {
    Routine::Handle handle;
    Component* owner;
    std::string name;
    RoutineId id;
    bool running = false;
    bool stopped = false;
  };
  struct Repeat {
    Component* owner;
    std::string method;
    double next;
    float period;  // <= 0: once
    bool cancelled = false;
  };
  template <class Ready>
  void pass(Ready&& ready);
  void resume(Entry& e);
  void compact();

  World& world_;
  // Each entry is its own heap object, so its address stays the same when the vector grows, for
  // instance if a routine starts another one during a pass.
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Repeat> repeats_;
  RoutineId nextId_ = 0;
  int passDepth_ = 0;
  bool inEndOfFrame_ = false;
  bool invoking_ = false;
};

}  // namespace engine
