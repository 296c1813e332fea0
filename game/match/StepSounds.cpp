#include "game/match/StepSounds.h"

#include "engine/core/Methods.h"
#include "engine/core/World.h"
#include "game/common/Utf8.h"

namespace game {

int StepSounds::SurfaceNumber(std::string_view tag) {
  // One character, not one byte: a letter outside ASCII is a one-character tag too.
  if (tag.empty()) return kLongTagSurface;
  const Utf8Char c = decodeUtf8(tag, 0);
  if (c.bytes != tag.size()) return kLongTagSurface;
  return static_cast<int>(c.code) - '0';
}

const engine::MethodTable* StepSounds::methods() const {
  static const engine::MethodTable table = engine::MethodTable().add("a", &StepSounds::a, engine::kByName);
  return &table;
}

void StepSounds::onStart() {
  if (OwnFootstep) OwnFootstep->setEnabled(false);
}

void StepSounds::a() {
  if (!RayOrigin) return;
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());
  if (!physics.raycast(RayOrigin->position(), engine::Vec3::down(), GroundHit, kRayLength, GroundMask)) return;
  const engine::GameObject* ground = GroundHit.object.get();
  if (!ground) return;
  const int n = SurfaceNumber(ground->tag());
  if (n != Surface) {
    // A number without a clip set changes nothing: no announcement, the old set stays.
    if (const Footstep::Clips* set = Footstep::ClipSet(n)) {
      if (View) View->rpc("a", engine::net::CallTarget::Others, n);
      StepClips = *set;
      Surface = n;
    }
  }
  Footstep::PlayRandom(Source.get(), StepClips, world().random());
}

}  // namespace game
