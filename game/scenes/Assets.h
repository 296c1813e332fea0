#pragma once
// Materials, sounds and animator controllers that the game's scenes and templates are made of,
// built in code.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/media/anim/AnimatorController.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/render/Material.h"
#include "engine/media/render/Primitives.h"

namespace game::assets {

// A fresh material of one colour.
std::shared_ptr<engine::Material> material(std::string name, engine::Color color);

// The colour of a body in its own look.
inline constexpr engine::Color kBodyColor{0.8f, 0.7f, 0.6f, 1};

// The shop's 16 skins in the shop's order, one material each, named for display; skin 0 is the
// body's own look.
std::vector<std::shared_ptr<engine::Material>> shopSkins();
// The match manager's skin table: the shop's skins 1 to 15, in the shop's order.
std::vector<std::shared_ptr<engine::Material>> skins();

// A short synthesised sound.
std::shared_ptr<const engine::AudioClip> clip(const std::string& name, float hz, float seconds);

// The third-person body's animator: "Speed" (float), "Crouch", "Grounded", "Aiming" (bools),
// "Weapon" (int), "Swing" and "Stab" (melee triggers).
std::shared_ptr<const engine::AnimatorController> bodyController();
// The first-person arms' animator.
std::shared_ptr<const engine::AnimatorController> armsController();

// A renderer of a primitive shape under a parent, at a local position and size; colliders are
// added where they are wanted.
engine::GameObject& part(engine::World& world, engine::PrimitiveType type, std::string name,
                         engine::Transform* parent, engine::Vec3 localPosition, engine::Vec3 scale,
                         std::shared_ptr<engine::Material> material = {});

}  // namespace game::assets
