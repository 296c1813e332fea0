/*
 * Builds the arena in code. The ground comes first, then the manager with its spawn points, skins
 * and footstep sets, and last a canvas that carries the leaving overlay and the chat. Ground and
 * cover go through one helper that ties shape, collider and surface tag together, and the
 * interface objects below the canvas get their rectangles from another. The surface numbers join
 * two halves: the tag on a block names the index at which its footstep sounds are stored.
 */
#include "game/scenes/ArenaScene.h"

#include <string>

#include "engine/core/World.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/Layout.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/match/GameManager.h"
#include "game/match/Rocket.h"
#include "game/rooms/ChatMaster.h"
#include "game/scenes/Assets.h"
#include "game/scenes/PlayerWeapons.h"

namespace game {

namespace {

using engine::PrimitiveType;
using engine::Vec2;
using engine::Vec3;

// Surface numbers of the ground, as one-digit tags; each indexes the footstep sets.
constexpr const char* kConcrete = "0";
constexpr const char* kGrass = "1";
constexpr const char* kMetal = "2";
constexpr const char* kWood = "3";
constexpr const char* kSand = "4";
// One more than the highest tag above. A new surface needs a new tag, a higher count and its own
// pitch in footstepSets.
constexpr int kSurfaceCount = 5;

// A solid block of ground or cover.
engine::GameObject& block(engine::World& w, const char* name, Vec3 at, Vec3 size, const char* surface,
                          engine::Color color, Vec3 eulerDegrees = {}) {
  // The size is used as the scale of a cube, and the block gets a material of its own named after
  // it, such as "Lawn-Ground" for "Lawn".
  engine::GameObject& o = assets::part(w, PrimitiveType::Cube, name, nullptr, at, size,
                                       assets::material(std::string(name) + "-Ground", color));
  o.transform().setLocalEulerAngles(eulerDegrees);
  o.setTag(surface);
  o.addComponent<engine::BoxCollider>();
  return o;
}

// Anchors are fractions of the parent's rectangle, so {0, 0} to {1, 1} with no size delta fills
// the parent.
engine::RectTransform& rect(engine::GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta,
                            Vec2 position = {}) {
  auto& r = o.addComponent<engine::RectTransform>();
  r.setAnchors(anchorMin, anchorMax);
  r.setSizeDelta(sizeDelta);
  r.setAnchoredPosition(position);
  return r;
}

void buildGround(engine::World& w) {
  // The centre lies half a block below zero, which puts the walking surface exactly at y = 0; the
  // heights below count on that.
  block(w, "Floor", {0, -0.5f, 0}, {40, 1, 40}, kConcrete, {0.55f, 0.55f, 0.55f, 1});
  // The slab runs from y = 0 to 0.01, just above the floor, so that feet meet the grass tag and
  // not the concrete one. The sand pit works the same way.
  block(w, "Lawn", {-10, 0.005f, 10}, {12, 0.01f, 12}, kGrass, {0.25f, 0.55f, 0.2f, 1});
  block(w, "SandPit", {10, 0.005f, -10}, {10, 0.01f, 10}, kSand, {0.85f, 0.75f, 0.5f, 1});
  const engine::Color wall{0.4f, 0.38f, 0.35f, 1};
  // The inner face is at 20.5 - 0.5 = 20, the edge of the 40-wide floor. The length of 42 reaches
  // to 21 on both sides, the outer faces of the east and west walls, and so closes the corners.
  block(w, "WallNorth", {0, 2, 20.5f}, {42, 4, 1}, kConcrete, wall);
  block(w, "WallSouth", {0, 2, -20.5f}, {42, 4, 1}, kConcrete, wall);
  block(w, "WallEast", {20.5f, 2, 0}, {1, 4, 40}, kConcrete, wall);
  block(w, "WallWest", {-20.5f, 2, 0}, {1, 4, 40}, kConcrete, wall);
  // A metal ramp up to a wooden platform.
  block(w, "Ramp", {0, 1, -4.3f}, {4, 0.2f, 6}, kMetal, {0.5f, 0.55f, 0.6f, 1}, {-20, 0, 0});
  // The top is at 2 + 0.15 = 2.15 and the near edge at z = -2. The ramp's raised end reaches about
  // z = -1.5 at a height of 2.1, so it ends inside the platform and leaves no gap. Moving or
  // tilting one means checking the other.
  block(w, "Platform", {0, 2, 0}, {6, 0.3f, 4}, kWood, {0.55f, 0.4f, 0.25f, 1});
  // Two ledges to fall from: the high one hurts and makes bleed, the tower's top kills.
  block(w, "HighLedge", {12, kHighLedgeTop - 0.15f, 10}, {3, 0.3f, 3}, kMetal, {0.5f, 0.55f, 0.6f, 1});
  // Half the thickness is taken off, so the top lies exactly at the constant: 18 - 0.15 + 0.15 =
  // 18. The high ledge is placed alike.
  block(w, "KillLedge", {-10, kKillLedgeTop - 0.15f, -10}, {3, 0.3f, 3}, kMetal, {0.7f, 0.2f, 0.2f, 1});
  // A height of 0.6 is half the crate's edge of 1.2, so the crates stand on the floor.
  const Vec3 crates[] = {{6, 0.6f, 6}, {-6, 0.6f, -6}, {12, 0.6f, 4}, {-12, 0.6f, -3}, {4, 0.6f, 14}, {-4, 0.6f, -14}};
  // Counting from 1 gives "Crate1" to "Crate6", and with the distinct names a separate material
  // for each.
  int i = 1;
  for (const Vec3& at : crates)
    block(w, ("Crate" + std::to_string(i++)).c_str(), at, {1.2f, 1.2f, 1.2f}, kWood, {0.6f, 0.45f, 0.25f, 1});
  // A target wall to shoot at.
  block(w, "TargetWall", {-12, 1.5f, 12}, {4, 3, 0.4f}, kConcrete, {0.7f, 0.3f, 0.2f, 1});
  // Launched rockets fly through player bodies and strike the level.
  if (auto* physics = w.system<engine::PhysicsWorld>()) physics->setLayerCollision(Rocket::kLaunchedLayer, kBodyLayer, false);
}

std::vector<engine::Ref<engine::Transform>> buildSpawnPoints(engine::World& w) {
  // The four corners and the middles of the four sides, 4 units inside the walls and slightly
  // above the floor.
  const Vec3 points[] = {{-16, 0.1f, -16}, {16, 0.1f, 16}, {-16, 0.1f, 16}, {16, 0.1f, -16},
                         {0, 0.1f, 16},    {0, 0.1f, -16}, {-16, 0.1f, 0},  {16, 0.1f, 0}};
  std::vector<engine::Ref<engine::Transform>> out;
  int i = 1;
  for (const Vec3& at : points) {
    engine::GameObject& o = w.createObject("SpawnPoint" + std::to_string(i++));
    // The position must be set before the turn, which is worked out from it. The target has the
    // point's own height, so the point turns sideways without tilting up or down.
    o.transform().setPosition(at);
    // Each point faces the middle of the arena.
    o.transform().lookAt({0, at.y, 0});
    out.emplace_back(o.transform());
  }
  return out;
}

std::vector<GameManager::abc> footstepSets() {
  std::vector<GameManager::abc> sets(kSurfaceCount);
  // Base pitch in hertz, in the order of the surface tags. The three clips of a set rise by 20 Hz
  // each: metal, number 2, gets "Step2-0" to "Step2-2" at 520, 540 and 560 Hz.
  const float pitch[kSurfaceCount] = {300, 180, 520, 240, 140};
  for (int s = 0; s < kSurfaceCount; ++s)
    for (int k = 0; k < 3; ++k)
      sets[static_cast<std::size_t>(s)].Clips.push_back(
          assets::clip("Step" + std::to_string(s) + "-" + std::to_string(k), pitch[s] + 20.0f * k, 0.08f));
  return sets;
}

engine::GameObject& buildLeavingOverlay(engine::World& w, engine::Transform& canvas) {
  engine::GameObject& overlay = w.createObject("LeavingOverlay", &canvas);
  rect(overlay, {0, 0}, {1, 1}, {0, 0});
  overlay.addComponent<engine::Image>().color = {0, 0, 0, 0.8f};
  engine::GameObject& label = w.createObject("Text", &overlay.transform());
  rect(label, {0, 0}, {1, 1}, {0, 0});
  auto& text = label.addComponent<engine::Text>();
  text.setText("Leaving...");
  text.fontSize = 32;
  // Hidden once complete; the caller hands it to the manager, which keeps the reference for
  // showing it.
  overlay.setActive(false);
  return overlay;
}

void buildChat(engine::World& w, engine::Transform& canvas) {
  engine::GameObject& chatObject = w.createObject("Chat", &canvas);
  rect(chatObject, {0, 0.6f}, {0.4f, 1}, {0, 0});
  auto& view = chatObject.addComponent<engine::net::NetworkView>();
  // The id is a shared constant, so the chat's view has the same id wherever this scene is built.
  view.setViewId(kChatViewId);
  auto& chat = chatObject.addComponent<ChatMaster>();
  auto& source = chatObject.addComponent<engine::AudioSource>();
  chat.View = view;
  chat.Source = source;
  chat.NoticeClip = assets::clip("Notice", 660, 0.2f);
  chat.DisconnectClip = assets::clip("Disconnect", 330, 0.25f);
  chat.AlertClip = assets::clip("Alert", 880, 0.3f);

  engine::GameObject& scroll = w.createObject("ScrollView", &chatObject.transform());
  rect(scroll, {0, 0.2f}, {1, 1}, {0, 0});
  scroll.addComponent<engine::Image>().color = {0, 0, 0, 0.3f};
  scroll.addComponent<engine::RectMask>();
  auto& scrollView = scroll.addComponent<engine::ScrollView>();
  scrollView.horizontal = false;
  engine::GameObject& content = w.createObject("Content", &scroll.transform());
  // The list spans the full width and hangs from the top edge. Its pivot lies on that edge too, so
  // a growing list extends downwards.
  auto& contentRect = rect(content, {0, 1}, {1, 1}, {0, 0});
  contentRect.setPivot({0.5f, 1});
  content.addComponent<engine::VerticalLayout>().spacing = 2;
  scrollView.content = contentRect;
  chat.ScrollView = scrollView;
  chat.Content = content.transform();

  // The line template sits outside the list, inactive; each line is a copy of it.
  engine::GameObject& line = w.createObject("LineTemplate", &chatObject.transform());
  rect(line, {0, 1}, {1, 1}, {0, 22});
  auto& lineText = line.addComponent<engine::Text>();
  lineText.color = engine::Color::white();
  lineText.fontSize = 16;
  // Switched off so that the template itself is not shown as an empty line.
  line.setActive(false);
  chat.LineTemplate = line;

  engine::GameObject& input = w.createObject("MessageInput", &chatObject.transform());
  rect(input, {0, 0}, {0.8f, 0.2f}, {0, 0});
  input.addComponent<engine::Image>().color = {1, 1, 1, 0.8f};
  auto& field = input.addComponent<engine::InputField>();
  engine::GameObject& inputText = w.createObject("Text", &input.transform());
  rect(inputText, {0, 0}, {1, 1}, {-8, 0});
  auto& shown = inputText.addComponent<engine::Text>();
  shown.color = engine::Color::black();
  field.textComponent = shown;
  chat.MessageInput = field;

  // The button fills the fifth of the width that the input leaves free. Its press is bound by
  // method name as text, so renaming that method means changing the string here.
  engine::GameObject& send = w.createObject("SendButton", &chatObject.transform());
  rect(send, {0.8f, 0}, {1, 0.2f}, {0, 0});
  send.addComponent<engine::Image>().color = {0.2f, 0.5f, 0.9f, 1};
  send.addComponent<engine::Button>().onClick.addCall(chat, "SendMessage");
}

}  // namespace

void buildArenaScene(engine::World& w) {
  buildGround(w);

  engine::GameObject& managerObject = w.createObject("GameManager");
  auto& manager = managerObject.addComponent<GameManager>();
  // The points are handed over in creation order, so index 0 is "SpawnPoint1".
  manager.SpawnPoints = buildSpawnPoints(w);
  manager.Skins = assets::skins();
  manager.FootstepSets = footstepSets();

  engine::GameObject& canvas = w.createObject("Canvas");
  canvas.addComponent<engine::Canvas>();
  canvas.addComponent<engine::RectTransform>();
  // The canvas already has its rectangle here, which the anchors of the overlay and the chat refer
  // to.
  manager.LeavingOverlay = buildLeavingOverlay(w, canvas.transform());
  buildChat(w, canvas.transform());
}

}  // namespace game
