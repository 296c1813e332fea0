#pragma once
// A list of listeners that a source calls in order. A listener may be removed, or its owner
// destroyed, while the signal is being emitted: it is then skipped. Listeners added during an
// emission first hear the next one.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

template <class... Args>
class Signal {
 public:
  using Id = std::uint64_t;

  Id connect(std::function<void(Args...)> fn) { return add(nullptr, false, std::move(fn)); }
  // The listener is dropped once `owner` is destroyed.
  Id connect(Trackable& owner, std::function<void(Args...)> fn) { return add(&owner, true, std::move(fn)); }

  void disconnect(Id id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    compact();
  }
  void disconnectOwner(const Trackable& owner) {
    for (auto& l : listeners_)
      if (l.owned && l.owner.get() == &owner) l.fn = nullptr;
    compact();
  }
  std::size_t size() const {
    std::size_t n = 0;
    for (auto& l : listeners_) n += live(l) ? 1 : 0;
    return n;
  }

  void emit(Args... args) {
    ++emitting_;
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!live(listeners_[i])) continue;
      auto fn = listeners_[i].fn;  // the listener may disconnect itself while running
      fn(args...);
    }
    --emitting_;
    compact();
  }

 private:
  struct Listener {
    Id id;
    Ref<Trackable> owner;
    bool owned;
    std::function<void(Args...)> fn;
  };
  static bool live(const Listener& l) { return l.fn && (!l.owned || l.owner.alive()); }
  Id add(Trackable* owner, bool owned, std::function<void(Args...)> fn) {
    Id id = ++nextId_;
    listeners_.push_back(Listener{id, Ref<Trackable>(owner), owned, std::move(fn)});
    return id;
  }
  void compact() {
    if (emitting_ > 0) return;
    std::erase_if(listeners_, [](const Listener& l) { return !live(l); });
  }

  std::vector<Listener> listeners_;
  Id nextId_ = 0;
  int emitting_ = 0;
};

}  // namespace engine
