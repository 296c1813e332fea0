#pragma once
// Sends its object's world position and rotation from the owner to the others at `sendRate`,
// on the unreliable channel; the others' copies move smoothly between the states they receive,
// `interpolationDelay` seconds behind the newest one.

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
    double time;
    Vec3 position;
    Quat rotation;
  };
  std::deque<State> states_;
};

}  // namespace engine::net
