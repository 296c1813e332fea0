/*
 * Keeps two lists for one world: routines, resumed by separate passes for fixed steps, frames and
 * frame ends, and named method calls that fall due at a game time. The code being run may change
 * either list, so removal has two stages: an entry is marked stopped or cancelled, and erased only
 * when its list is not being worked through. Owners are held as plain pointers, so forget must run
 * before a component goes away.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Methods.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// A tiny period must not hang a frame: at most this many calls of one repeating call per frame.
constexpr int kMaxCatchUpCalls = 1000;
}  // namespace

Scheduler::~Scheduler() {
  for (auto& e : entries_)
    if (e->handle) e->handle.destroy();
}

RoutineId Scheduler::start(Component& owner, std::string name, Routine routine) {
  auto entry = std::make_unique<Entry>();
  entry->handle = routine.release();
  entry->owner = &owner;
  entry->name = std::move(name);
  entry->id = ++nextId_;
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  // Read before resume, which may finish the routine and free e.
  const RoutineId id = e.id;
  resume(e);  // the first step runs inside the call that starts it
  return id;
}

void Scheduler::resume(Entry& e) {
  if (e.stopped || !e.handle || e.handle.done()) return;
  // A step reads its own world's state, also when the routine is started from another world.
  WorldScope scope(world_);
  e.running = true;
  // The raised depth keeps nested start and stop calls from erasing entries while this step runs.
  ++passDepth_;
  e.handle.resume();
  --passDepth_;
  e.running = false;
  if (e.handle.done()) e.stopped = true;
  // A stop from inside the step only sets the flag, because destroying a running coroutine is
  // undefined; the frame is freed here, once it has suspended.
  if (e.stopped) {
    e.handle.destroy();
    e.handle = {};
  }
  compact();
}

void Scheduler::stop(RoutineId id) {
  for (auto& e : entries_)
    if (e->id == id) {
      e->stopped = true;
      if (!e->running && e->handle) {
        e->handle.destroy();
        e->handle = {};
      }
    }
  compact();
}

void Scheduler::stop(const Component& owner, std::string_view name) {
  for (auto& e : entries_)
    if (e->owner == &owner && e->name == name) {
      e->stopped = true;
      if (!e->running && e->handle) {
        e->handle.destroy();
        e->handle = {};
      }
    }
  compact();
}

void Scheduler::stopAll(const Component& owner) {
  for (auto& e : entries_)
    if (e->owner == &owner) {
      e->stopped = true;
      if (!e->running && e->handle) {
        e->handle.destroy();
        e->handle = {};
      }
    }
  compact();
}

// An empty name counts all of the owner's live routines, whereas stop compares the name literally.
int Scheduler::count(const Component& owner, std::string_view name) const {
  int n = 0;
  for (auto& e : entries_)
    if (e->owner == &owner && !e->stopped && (name.empty() || e->name == name)) ++n;
  return n;
}

std::size_t Scheduler::size() const {
  std::size_t n = 0;
  for (auto& e : entries_) n += e->stopped ? 0 : 1;
  return n;
}

template <class Ready>
void Scheduler::pass(Ready&& ready) {
  // Routines started during the pass are appended and are not yet due: they have just waited.
  ++passDepth_;
  // The count is fixed up front and nothing is erased while passDepth_ is above zero, so indexes
  // stay good even when a new routine makes the vector reallocate.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.stopped || e.running || !e.handle) continue;
    if (!ready(e.handle.promise())) continue;
    e.handle.promise().wait = WaitKind::None;
    e.handle.promise().until = nullptr;
    resume(e);
  }
  --passDepth_;
  compact();
}

void Scheduler::resumeFixedStep() {
  const std::uint64_t step = world_.time().fixedStepCount;
  pass([step](const Routine::promise_type& p) { return p.wait == WaitKind::FixedStep && p.eligible <= step; });
}

void Scheduler::resumeFrame() {
  const Time& t = world_.time();
  pass([&t](const Routine::promise_type& p) {
    // Tested first, so an Until condition is not called in the frame in which the wait began.
    if (p.eligible > t.frameCount) return false;
    switch (p.wait) {
      case WaitKind::Seconds: return t.time >= p.resumeAt;
      case WaitKind::NextFrame: return true;
      case WaitKind::Until: return !p.until || p.until();
      default: return false;
    }
  });
}

void Scheduler::resumeEndOfFrame() {
  const std::uint64_t frame = world_.time().frameCount;
  // Tells await_suspend to put a new end-of-frame wait off to the next frame.
  inEndOfFrame_ = true;
  pass([frame](const Routine::promise_type& p) { return p.wait == WaitKind::EndOfFrame && p.eligible <= frame; });
  inEndOfFrame_ = false;
}

void Scheduler::compact() {
  if (passDepth_ > 0) return;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->stopped && !e->running; });
}

void Scheduler::invoke(Component& owner, std::string_view method, float delay, float period) {
  const MethodTable* table = owner.methods();
  if (!table || !table->find(method, {}, kByName)) {
    log::warning("no method '" + std::string(method) + "()' to invoke");
    return;
  }
  // A delay that is not finite drops the request without a warning, while such a period turns it
  // into a single call.
  if (!std::isfinite(delay)) return;
  if (!std::isfinite(period)) period = 0;
  repeats_.push_back(Repeat{&owner, std::string(method), world_.time().time + std::max(0.0f, delay), period});
}

void Scheduler::cancelInvoke(const Component& owner, std::string_view method) {
  for (auto& r : repeats_)
    if (r.owner == &owner && (method.empty() || r.method == method)) r.cancelled = true;
  // runInvokes walks by index, so erasing during its loop would shift entries under it.
  if (!invoking_) std::erase_if(repeats_, [](const Repeat& r) { return r.cancelled; });
}

bool Scheduler::isInvoking(const Component& owner, std::string_view method) const {
  for (auto& r : repeats_)
    if (!r.cancelled && r.owner == &owner && (method.empty() || r.method == method)) return true;
  return false;
}

void Scheduler::runInvokes() {
  const double now = world_.time().time;
  invoking_ = true;
  for (std::size_t i = 0; i < repeats_.size(); ++i) {
    int calls = 0;
    // Index access: a call may add repeating calls, which lands them at the back.
    while (!repeats_[i].cancelled && repeats_[i].next <= now && calls < kMaxCatchUpCalls) {
      Component* owner = repeats_[i].owner;
      // Copied because the call may grow repeats_ and move the stored string.
      const std::string method = repeats_[i].method;
      // Updated before the call, so inside it a single call no longer counts as invoking. With
      // next 1.0, period 0.5 and now 2.2, the calls for 1.0, 1.5 and 2.0 run and next ends at 2.5.
      if (repeats_[i].period > 0)
        repeats_[i].next += repeats_[i].period;
      else
        repeats_[i].cancelled = true;
      ++calls;
      if (const MethodTable* table = owner->methods())
        if (const MethodInfo* m = table->find(method, {}, kByName)) m->call(*owner, {});
    }
    // Once the cap is hit the remaining backlog is dropped, so later frames need not work it off.
    if (calls == kMaxCatchUpCalls && !repeats_[i].cancelled && repeats_[i].next <= now) repeats_[i].next = now;
  }
  invoking_ = false;
  std::erase_if(repeats_, [](const Repeat& r) { return r.cancelled; });
}

void Scheduler::forget(const Component& owner) {
  stopAll(owner);
  cancelInvoke(owner, {});
}

}  // namespace engine
