/*
 * onStart gives the decal its random look and starts ExpireDecal, while Grow counts the drips. The
 * two meet in Switched: Grow sets it, and the routine reads it after its first wait to decide
 * whether the decal is removed.
 */
#include "game/match/BloodDecal.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/media/render/Material.h"

namespace game {

namespace {

// Each drip adds less the larger the decal already is; an axis of no size has nothing to grow
// from and stays as it is.
float grown(float v) { return v != 0 && std::isfinite(v) ? v + 0.2f / v : v; }

}  // namespace

void BloodDecal::onStart() {
  engine::Random& random = world().random();
  if (UseSecondTextures) {
    StartScale = random.range(SecondMinScale, SecondMaxScale);
    useTextureFrom(SecondTextures);
  } else {
    StartScale = random.range(0.8f, 1.0f);
    useTextureFrom(Textures);
  }
  transform().setLocalScale({StartScale, StartScale, 1});
  const engine::Vec3 euler = transform().eulerAngles();
  // Just the roll is replaced; x and y keep the facing that the decal was placed with.
  transform().setEulerAngles({euler.x, euler.y, static_cast<float>(random.range(0, 360))});
  startRoutine("ExpireDecal", ExpireDecal());
}

void BloodDecal::useTextureFrom(const std::vector<std::shared_ptr<engine::Texture>>& set) {
  if (set.empty() || !DecalRenderer) return;
  const int i = world().random().range(0, static_cast<int>(set.size()));
  DecalRenderer->material().setMainTexture(set[static_cast<std::size_t>(i)]);
}

void BloodDecal::Grow() {
  ++HitCount;
  const engine::Vec3 s = transform().localScale();
  // With a start scale of 0.8 the first drip adds 0.2 / 0.8 = 0.25, giving 1.05, and the next adds
  // about 0.19.
  transform().setLocalScale({grown(s.x), grown(s.y), s.z});
  if (HitCount >= kSwitchAt && !Switched) {
    Switched = true;
    useTextureFrom(SecondTextures);
    // The growth so far is dropped: the new texture starts again at the size drawn in onStart.
    transform().setLocalScale({StartScale, StartScale, 1.1f});
  }
}

engine::Routine BloodDecal::ExpireDecal() {
  co_await engine::wait::seconds(kColliderLife);
  if (Switched) co_return;
  if (engine::Collider* c = DecalCollider.get()) world().destroy(*c);
  co_await engine::wait::seconds(kFadeLife);
  world().destroy(gameObject());
}

}  // namespace game
