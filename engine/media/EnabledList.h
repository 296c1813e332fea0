#pragma once
// The enabled components of one class in each world, kept by their onEnable and onDisable, so
// that a phase steps them without searching every object.

#include <vector>

#include "engine/core/World.h"

namespace engine {

template <class T>
class EnabledList {
 public:
  EnabledList() : slot_(World::allocateSlot()) {}

  void add(T& c) const { c.world().template slot<List>(slot_).push_back(Ref<T>(&c)); }
  void remove(T& c) const {
    std::erase_if(c.world().template slot<List>(slot_), [&c](const Ref<T>& r) { return !r || r.get() == &c; });
  }
  // Those on active objects, in the order they were enabled.
  std::vector<T*> of(World& world) const {
    std::vector<T*> out;
    of(world, out);
    return out;
  }
  // The same into `out` (cleared first), for callers that reuse it each frame.
  void of(World& world, std::vector<T*>& out) const {
    out.clear();
    for (auto& r : world.template slot<List>(slot_))
      if (r && r->isActiveAndEnabled()) out.push_back(r.get());
  }

 private:
  using List = std::vector<Ref<T>>;
  std::size_t slot_;
};

}  // namespace engine
