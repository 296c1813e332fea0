#pragma once
// Plays a step of the local player's body, chooses the step clips by the ground under it and
// tells every other client when that ground changes (remote call "a" with the surface number,
// which the body's Footstep copies receive).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/Footstep.h"

namespace game {

class StepSounds : public engine::Component {
 public:
  static constexpr int kStartSurface = 7;
  static constexpr float kRayLength = 2;
  // The surface number of any tag that is not exactly one character long.
  static constexpr int kLongTagSurface = 4;

  engine::Ref<engine::AudioSource> Source;
  engine::Ref<engine::net::NetworkView> View;
  std::uint32_t GroundMask = 0;
  engine::Ref<engine::Transform> RayOrigin;
  engine::Ref<Footstep> OwnFootstep;

  // The ground type of a tag: a tag of one character (one code point of UTF-8, whatever its
  // bytes) gives its code minus that of '0' (the digits give 0 to 9); any other length gives 4.
  static int SurfaceNumber(std::string_view tag);

  // One step: a ray 2 units straight down from RayOrigin finds the ground; a new surface number
  // is announced to the other clients and its clip set taken; then one clip of the set plays.
  // Called at jumps and hard landings, and by name from the first-person walk animation.
  void a();

  void onStart() override;
  // "a" is reachable by name (animation events), never from a remote call.
  const engine::MethodTable* methods() const override;

  int surface() const { return Surface; }
  const Footstep::Clips& stepClips() const { return StepClips; }

 private:
  engine::RaycastHit GroundHit;
  int Surface = kStartSurface;
  Footstep::Clips StepClips;
};

}  // namespace game
