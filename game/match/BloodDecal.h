#pragma once
// A blood mark on a surface. It picks a random texture, size and roll when it starts, grows a
// little with each drip that lands on it, and at its fifth drip switches once to a texture of
// its second set and stays for good; any other decal loses its collider 10 s after it starts
// (drips pass through it from then on) and is destroyed 60 s after that.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/Texture.h"
#include "engine/physics/Collider.h"

namespace game {

class BloodDecal : public engine::Component {
 public:
  static constexpr int kSwitchAt = 5;
  static constexpr float kColliderLife = 10;
  static constexpr float kFadeLife = 60;

  bool UseSecondTextures = false;
  int HitCount = 0;
  bool Switched = false;
  engine::Ref<engine::Collider> DecalCollider;
  engine::Ref<engine::Renderer> DecalRenderer;
  std::vector<std::shared_ptr<engine::Texture>> Textures;
  std::vector<std::shared_ptr<engine::Texture>> SecondTextures;
  float StartScale = 1;
  float SecondMinScale = 0.5f;
  float SecondMaxScale = 1;

  void onStart() override;

  // One drip has landed on the decal.
  void Grow();
  engine::Routine ExpireDecal();

 private:
  // A texture drawn from the set becomes the decal's own; an empty set keeps the current one.
  void useTextureFrom(const std::vector<std::shared_ptr<engine::Texture>>& set);
};

}  // namespace game
