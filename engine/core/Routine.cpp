/*
 * Records in a routine's promise what it waits for, so that the scheduler's passes can tell when
 * to resume it, and logs an exception that escapes a routine instead of letting it spread.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

void Routine::promise_type::unhandled_exception() noexcept {
  // A failing routine ends; the game goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    log::error(std::string("routine failed: ") + e.what());
  } catch (...) {
    log::error("routine failed");
  }
}

void wait::Awaiter::await_suspend(Routine::Handle h) {
  World& w = World::current();
  const Time& t = w.time();
  auto& p = h.promise();
  p.wait = kind;
  p.until = std::move(until);
  switch (kind) {
    case WaitKind::Seconds:
      // A NaN or infinite wait becomes a time that no game reaches.
      p.resumeAt = t.time + (std::isfinite(seconds) ? seconds : 1e300);
      p.eligible = t.frameCount + 1;
      break;
    case WaitKind::NextFrame:
    case WaitKind::Until:
    case WaitKind::None:
      p.eligible = t.frameCount + 1;
      break;
    case WaitKind::EndOfFrame:
      // A wait made during frame 10 ends with frame 10, but one made within the end-of-frame pass
      // ends with frame 11.
      p.eligible = w.scheduler().inEndOfFramePass() ? t.frameCount + 1 : t.frameCount;
      break;
    case WaitKind::FixedStep:
      p.eligible = t.fixedStepCount + 1;
      break;
  }
}

}  // namespace engine
