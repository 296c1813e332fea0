/*
 * Makes the templates for blood marks and blood spray, with textures computed pixel by pixel. The
 * spray template contains a mark template as its child and refers to it, so building the spray
 * builds both. The two texture sets are made once and shared by the marks. Both templates are
 * fully wired before they are switched off, ready to be copied.
 */
#include "game/scenes/BloodEffects.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/Texture.h"
#include "engine/physics/BoxCollider.h"
#include "game/match/BloodDecal.h"
#include "game/match/BloodEffect.h"
#include "game/match/EffectLifetime.h"
#include "game/match/Gsw.h"
#include "game/scenes/Assets.h"

namespace game {

namespace {

constexpr int kTextureSize = 32;

// A round splash: opaque red inside a radius that wobbles with `lobes`, clear outside.
std::shared_ptr<engine::Texture> splash(const std::string& name, int lobes, float wobble, engine::Color red) {
  std::vector<engine::Color> pixels;
  pixels.reserve(kTextureSize * kTextureSize);
  const float half = kTextureSize / 2.0f;
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      // Pixel centres are mapped to the range -1 to 1: x = 0 gives (0.5 - 16) / 16 = -0.97 and x =
      // 31 gives 0.97, so the splash is centred.
      const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
      const float r = std::sqrt(dx * dx + dy * dy);
      // The largest wobble used, 0.18, keeps the edge between 0.52 and 0.88, inside the texture's
      // border. A whole number of lobes makes the outline meet itself where atan2 jumps from pi to
      // -pi.
      const float edge = 0.7f + wobble * std::sin(lobes * std::atan2(dy, dx));
      engine::Color c = red;
      // Alpha is either full or zero, with no soft rim.
      c.a = r < edge ? 1.0f : 0.0f;
      pixels.push_back(c);
    }
  auto t = std::make_shared<engine::Texture>(kTextureSize, kTextureSize, std::move(pixels));
  t->setName(name);
  return t;
}

const std::vector<std::shared_ptr<engine::Texture>>& firstTextures() {
  static const std::vector<std::shared_ptr<engine::Texture>> set = {
      splash("Blood1", 5, 0.12f, {0.55f, 0.02f, 0.02f, 1}),
      splash("Blood2", 7, 0.18f, {0.5f, 0.0f, 0.02f, 1}),
      splash("Blood3", 3, 0.08f, {0.6f, 0.05f, 0.03f, 1}),
  };
  return set;
}

// Pools of blood, darker and rounder, for decals that many drips have fed.
const std::vector<std::shared_ptr<engine::Texture>>& secondTextures() {
  static const std::vector<std::shared_ptr<engine::Texture>> set = {
      splash("BloodPool1", 4, 0.05f, {0.35f, 0.0f, 0.0f, 1}),
      splash("BloodPool2", 6, 0.07f, {0.3f, 0.01f, 0.01f, 1}),
  };
  return set;
}

}  // namespace

engine::GameObject& buildBloodDecalTemplate(engine::World& w, engine::Transform* parent) {
  // Flat in its local x and y, facing along its forward axis (the surface's normal); the mark
  // itself is a plane turned into that face.
  engine::GameObject& o = w.createObject("BloodDecal", parent);
  o.setTag("Blood");
  // Set 0.005 forward, so that the mark does not lie in the same plane as the surface and flicker.
  // The white material leaves the colour to the textures.
  engine::GameObject& mark = assets::part(w, engine::PrimitiveType::Plane, "Mark", &o.transform(), {0, 0, 0.005f},
                                          {0.1f, 1, 0.1f}, assets::material("Blood", {1, 1, 1, 1}));
  mark.transform().setLocalEulerAngles({-90, 0, 0});
  // A trigger: drips find it, bodies walk through it.
  auto& collider = o.addComponent<engine::BoxCollider>(engine::Vec3{1, 1, 0.02f});
  collider.setTrigger(true);
  auto& decal = o.addComponent<BloodDecal>();
  decal.DecalCollider = collider;
  decal.DecalRenderer = mark.getComponent<engine::Renderer>();
  decal.Textures = firstTextures();
  decal.SecondTextures = secondTextures();
  o.setActive(false);
  return o;
}

engine::GameObject& buildBloodEffectTemplate(engine::World& w, engine::Transform* parent) {
  engine::GameObject& o = w.createObject("BloodEffect", parent);
  auto& particles = o.addComponent<engine::ParticleSystem>();
  particles.duration = 0.2f;
  particles.loop = false;
  particles.rateOverTime = 0;
  // With a rate of zero, this burst of six at the start is the whole spray.
  particles.bursts = {{0, 6}};
  particles.maxParticles = 12;
  particles.coneAngle = 35;
  particles.startSpeed = 3;
  particles.startLifetime = 1;
  particles.startSize = 0.05f;
  particles.startColor = {0.6f, 0.02f, 0.02f, 1};
  particles.gravityModifier = 1;
  // The drops must collide, since marks are left where they land.
  particles.collisions = true;
  auto& effect = o.addComponent<BloodEffect>();
  effect.DecalTemplate = buildBloodDecalTemplate(w, &o.transform());
  // The drops leave at the start and live for 1 second, so 1.5 lets the last one finish before the
  // object goes.
  o.addComponent<EffectLifetime>().Seconds = 1.5f;
  o.addComponent<Gsw>();
  o.setActive(false);
  return o;
}

}  // namespace game
