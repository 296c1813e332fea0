#pragma once
// Sends its object's world position and rotation from the owner to the others at `sendRate`,
// on the unreliable channel; the others' copies move smoothly between the states they receive,
// `interpolationDelay` seconds behind the newest one. Each state carries the owner's clock, so
// states that arrive together after a hold-up keep the spacing they were sent with.

#include <deque>

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/net/NetworkView.h"

namespace engine::net {

class TransformSync : public SyncedComponent {
 public:
  float interpolationDelay = 0.1f;

  void writeSync(std::vector<std::uint8_t>& out) override;
  void readSync(std::span<const std::uint8_t> data, double now) override;
  void applySync(double now) override;

 private:
  struct State {
    double time;    // on the local clock
    double sentAt;  // on the owner's clock
    Vec3 position;
    Quat rotation;
  };
  std::deque<State> states_;
  // Local time minus the owner's clock, from the quickest arrivals (the least delayed); set by
  // the first state.
  double clockOffset_ = 0;
};

}  // namespace engine::net
