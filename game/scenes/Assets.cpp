/*
 * Makes the materials, tones, animator controllers and primitive shapes that scenes and templates
 * are put together from. Materials and skin lists are made anew on each call, so changing one
 * result leaves the others alone. The two controllers are instead built once, on first use, and
 * shared as constant objects. States, parameters and layers are addressed by name or position, so
 * their spelling and order matter to whatever drives them.
 */
#include "game/scenes/Assets.h"

#include "engine/core/World.h"
#include "engine/media/render/Renderer.h"

namespace game::assets {

std::shared_ptr<engine::Material> material(std::string name, engine::Color color) {
  return std::make_shared<engine::Material>(std::move(name), color);
}

// The order is the skin number: a colour inserted in the middle would shift the meaning of later
// numbers.
std::vector<std::shared_ptr<engine::Material>> shopSkins() {
  static const engine::Color colors[] = {
      kBodyColor,
      {0.80f, 0.10f, 0.10f, 1}, {0.10f, 0.60f, 0.10f, 1}, {0.10f, 0.20f, 0.80f, 1}, {0.90f, 0.80f, 0.10f, 1},
      {0.60f, 0.10f, 0.70f, 1}, {0.10f, 0.70f, 0.70f, 1}, {0.95f, 0.50f, 0.10f, 1}, {0.30f, 0.30f, 0.30f, 1},
      {0.95f, 0.95f, 0.95f, 1}, {0.45f, 0.30f, 0.15f, 1}, {0.95f, 0.60f, 0.75f, 1}, {0.40f, 0.50f, 0.20f, 1},
      {0.20f, 0.10f, 0.40f, 1}, {0.70f, 0.70f, 0.40f, 1}, {0.05f, 0.05f, 0.05f, 1},
  };
  std::vector<std::shared_ptr<engine::Material>> out;
  // Entry 0 is named "Default", the rest "Skin1" to "Skin15", so the number in the name equals the
  // index in this list.
  for (std::size_t i = 0; i < std::size(colors); ++i)
    out.push_back(material(i == 0 ? std::string("Default") : "Skin" + std::to_string(i), colors[i]));
  return out;
}

// Dropping the body's own look shifts the rest down by one: index 0 here is "Skin1", and shop skin
// 5 is at index 4.
std::vector<std::shared_ptr<engine::Material>> skins() {
  std::vector<std::shared_ptr<engine::Material>> shop = shopSkins();
  shop.erase(shop.begin());
  return shop;
}

std::shared_ptr<const engine::AudioClip> clip(const std::string& name, float hz, float seconds) {
  return engine::AudioClip::tone(name, hz, seconds, 0.4f);
}

std::shared_ptr<const engine::AnimatorController> bodyController() {
  using engine::AnimatorParameterType;
  using engine::ConditionMode;
  // Built by the first call; later calls return the same object.
  static const auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Body";
    // "Grounded" starts as true, so a new body stays in its idle state and does not drop straight
    // into "Air".
    c->parameters = {{"Speed", AnimatorParameterType::Float, 0}, {"Crouch", AnimatorParameterType::Bool, 0},
                     {"Grounded", AnimatorParameterType::Bool, 1}, {"Aiming", AnimatorParameterType::Bool, 0},
                     {"Weapon", AnimatorParameterType::Int, 0},    {"Swing", AnimatorParameterType::Trigger, 0},
                     {"Stab", AnimatorParameterType::Trigger, 0}};
    engine::AnimatorLayer base;
    base.name = "Base";
    base.states = {{"Idle", 1, true, 1, {}}, {"Run", 0.8f, true, 1, {}}, {"Crouch", 1, true, 1, {}},
                   {"Air", 1, true, 1, {}}};
    // An empty source name stands for any state, so losing the ground leads to "Air" from wherever
    // the body is. Landing goes through "Idle", and so does standing up: a body that still moves
    // at 0.5 passes from "Crouch" to "Idle" and then, being above 0.1, to "Run".
    base.transitions = {
        {"", "Air", {{"Grounded", ConditionMode::IfNot, 0}}, std::nullopt, false},
        {"Air", "Idle", {{"Grounded", ConditionMode::If, 0}}, std::nullopt, false},
        {"Idle", "Crouch", {{"Crouch", ConditionMode::If, 0}}, std::nullopt, false},
        {"Run", "Crouch", {{"Crouch", ConditionMode::If, 0}}, std::nullopt, false},
        {"Crouch", "Idle", {{"Crouch", ConditionMode::IfNot, 0}}, std::nullopt, false},
        {"Idle", "Run", {{"Speed", ConditionMode::Greater, 0.1f}}, std::nullopt, false},
        {"Run", "Idle", {{"Speed", ConditionMode::Less, 0.1f}}, std::nullopt, false},
    };
    // A layer of its own lets a swing or stab play while the base layer goes on running or
    // crouching. Both strikes return to "None" without a condition once they have played through.
    engine::AnimatorLayer melee;
    melee.name = "Melee";
    melee.states = {{"None", 1, true, 1, {}}, {"Swing", 0.5f, false, 1, {}}, {"Stab", 0.4f, false, 1, {}}};
    melee.transitions = {
        {"", "Swing", {{"Swing", ConditionMode::If, 0}}, std::nullopt, true},
        {"", "Stab", {{"Stab", ConditionMode::If, 0}}, std::nullopt, true},
        {"Swing", "None", {}, 1.0f, false},
        {"Stab", "None", {}, 1.0f, false},
    };
    // The position in this list is the layer's index: base 0, melee 1.
    c->layers = {base, melee};
    return c;
  }();
  return controller;
}

std::shared_ptr<const engine::AnimatorController> armsController() {
  using engine::AnimatorParameterType;
  using engine::ConditionMode;
  static const auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Arms";
    c->parameters = {{"Run", AnimatorParameterType::Bool, 0}, {"Hit", AnimatorParameterType::Trigger, 0},
                     {"Land", AnimatorParameterType::Trigger, 0}};
    engine::AnimatorLayer base;
    base.name = "Base";
    base.states = {{"Idle", 1, true, 1, {}}, {"Run", 0.6f, true, 1, {}}, {"Hit", 0.3f, false, 1, {}},
                   {"Land", 0.3f, false, 1, {}}};
    // "Hit" and "Land" can interrupt any state and fall back to "Idle" when they end; if "Run" is
    // still set, the arms go on to running from there.
    base.transitions = {
        {"", "Hit", {{"Hit", ConditionMode::If, 0}}, std::nullopt, true},
        {"", "Land", {{"Land", ConditionMode::If, 0}}, std::nullopt, true},
        {"Hit", "Idle", {}, 1.0f, false},
        {"Land", "Idle", {}, 1.0f, false},
        {"Idle", "Run", {{"Run", ConditionMode::If, 0}}, std::nullopt, false},
        {"Run", "Idle", {{"Run", ConditionMode::IfNot, 0}}, std::nullopt, false},
    };
    // Layer 2 holds the flinch of a hit and of a hard landing, over whatever the arms do; the
    // landing also raises the camera's shake. Layer 1 is left for the weapon's own poses.
    engine::AnimatorLayer weapon;
    // Its single empty state keeps index 1 taken; without this layer the reactions would move up
    // from 2 to 1.
    weapon.name = "Weapon";
    weapon.states = {{"None", 1, true, 1, {}}};
    engine::AnimatorLayer reactions;
    reactions.name = "Reactions";
    // At weight 0 the layer adds nothing to the pose until the weight is raised.
    reactions.weight = 0;
    reactions.states = {{"None", 1, true, 1, {}},
                        {"Damage1", 0.35f, false, 1, {}},
                        {"Damage2", 0.35f, false, 1, {}},
                        {"Damage3", 0.4f, false, 1, {}},
                        {"FallDamage", 0.5f, false, 1, {{0, "RaiseEvent", std::nullopt}}}};
    // Reactions only have ways out. No transition leads into them, so they must be started
    // directly by state name, and a new reaction has to be added to this list to end.
    for (const char* state : {"Damage1", "Damage2", "Damage3", "FallDamage"})
      reactions.transitions.push_back({state, "None", {}, 1.0f, false});
    c->layers = {base, weapon, reactions};
    return c;
  }();
  return controller;
}

engine::GameObject& part(engine::World& world, engine::PrimitiveType type, std::string name,
                         engine::Transform* parent, engine::Vec3 localPosition, engine::Vec3 scale,
                         std::shared_ptr<engine::Material> material) {
  engine::GameObject& o = world.createObject(std::move(name), parent);
  o.transform().setLocalPosition(localPosition);
  o.transform().setLocalScale(scale);
  auto& r = o.addComponent<engine::Renderer>();
  r.setMesh(engine::primitiveMesh(type));
  // A null material falls back to the world's default one, so the renderer is given a material
  // either way.
  r.setSharedMaterial(material ? std::move(material) : engine::defaultMaterial(world));
  return o;
}

}  // namespace game::assets
