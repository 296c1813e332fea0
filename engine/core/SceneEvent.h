#pragma once
// An ordered list of calls that a scene or template wires up (a button's click, a field's end of
// editing): registered methods of target components, by name, and code listeners.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

template <class... Args>
class SceneEvent {
 public:
  // Calls `method` of `target` with the event's own arguments.
  void addCall(Component& target, std::string method) {
    entries_.push_back(Entry{Ref<Component>(target), true, std::move(method), {}, false, {}, {}});
  }
  // Calls `method` of `target` with arguments fixed by the scene instead of the event's own.
  void addCall(Component& target, std::string method, std::vector<Value> fixed) {
    entries_.push_back(Entry{Ref<Component>(target), true, std::move(method), std::move(fixed), true, {}, {}});
  }
  void addListener(std::function<void(Args...)> fn) {
    entries_.push_back(Entry{{}, false, {}, {}, false, {}, std::move(fn)});
  }
  // A listener that ends with its owner.
  void addListener(Trackable& owner, std::function<void(Args...)> fn) {
    entries_.push_back(Entry{{}, false, {}, {}, false, Ref<Trackable>(owner), std::move(fn)});
    entries_.back().owned = true;
  }
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

  // Runs the calls in order. Targets that are gone are skipped; a call may change the event,
  // which takes effect at the next invocation.
  void invoke(Args... args) const {
    const std::vector<Entry> entries = entries_;
    for (const Entry& e : entries) {
      if (!e.isCall) {
        if (e.fn && (!e.owned || e.owner)) e.fn(args...);
        continue;
      }
      Component* target = e.target.get();
      if (!target) continue;
      std::vector<Value> values = e.hasFixed ? e.fixed : std::vector<Value>{Value(args)...};
      const MethodTable* table = target->methods();
      const MethodInfo* m = table ? table->find(e.method, values, kByName) : nullptr;
      if (!m) {
        log::warning("scene event: no method '" + e.method + "' with these arguments");
        continue;
      }
      m->call(*target, values);
    }
  }

 private:
  struct Entry {
    Ref<Component> target;
    bool isCall = false;
    std::string method;
    std::vector<Value> fixed;
    bool hasFixed = false;
    Ref<Trackable> owner;
    std::function<void(Args...)> fn;
    bool owned = false;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
