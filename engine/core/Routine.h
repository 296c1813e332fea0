#pragma once
// Resumable routines: C++20 coroutines that a component starts and that wait for game time,
// frames, the end of the frame, fixed steps or a condition.
//
//   Routine Respawn() {
//     co_await wait::seconds(10);
//     ...
//   }
//   startRoutine("Respawn", Respawn());
//
// The first step runs inside startRoutine. A wait never resumes inside the call that waits.
// Keep co_await operands simple (a named awaiter, no lambda capture in the same expression).

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

using RoutineId = std::uint64_t;  // 0: no routine

enum class WaitKind : std::uint8_t { None, Seconds, NextFrame, EndOfFrame, FixedStep, Until };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;         // game time, for Seconds
    std::uint64_t eligible = 0;  // first frame, end-of-frame pass or fixed step that may resume it
    std::function<bool()> until;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace wait {

struct Awaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Game time (scaled); resumes in the first frame whose game time has reached the end.
inline Awaiter seconds(double s) { return Awaiter{WaitKind::Seconds, s, {}}; }
inline Awaiter nextFrame() { return Awaiter{WaitKind::NextFrame, 0, {}}; }
// After the frame has been drawn.
inline Awaiter endOfFrame() { return Awaiter{WaitKind::EndOfFrame, 0, {}}; }
// The next fixed step, after its fixed-step hooks and before the physics step.
inline Awaiter fixedStep() { return Awaiter{WaitKind::FixedStep, 0, {}}; }
// Checked once a frame from the next frame on: a pending request, a flag.
inline Awaiter until(std::function<bool()> condition) { return Awaiter{WaitKind::Until, 0, std::move(condition)}; }

}  // namespace wait

}  // namespace engine
