#pragma once
// Sends the parameters of the animator on its object from the owner to the others at
// `sendRate`, on the sync channel, so that other players' copies animate as the owner's does.
// Bools, floats and integers travel; triggers are one-off and go as remote calls instead.

#include "engine/net/NetworkView.h"

namespace engine {
class Animator;
}

namespace engine::net {

class AnimatorSync : public SyncedComponent {
 public:
  void writeSync(std::vector<std::uint8_t>& out) override;
  // Ignored unless it matches the parameters of this copy's controller exactly.
  void readSync(std::span<const std::uint8_t> data, double now) override;

 private:
  Animator* animator() const;
};

}  // namespace engine::net
