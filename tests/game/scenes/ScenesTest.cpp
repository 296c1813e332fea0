// The game's scenes and the player template hold what the match code expects of them.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/Stepping.h"
#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/Slider.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/AnimatorSync.h"
#include "engine/net/NetworkClient.h"
#include "engine/net/NetworkView.h"
#include "engine/net/TransformSync.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/ProfileKeys.h"
#include "game/match/CameraBob.h"
#include "game/match/Footstep.h"
#include "game/match/StepSounds.h"
#include "game/match/GameManager.h"
#include "game/match/NetworkPlayer.h"
#include "game/rooms/ChatMaster.h"
#include "game/rooms/NetworkRoom.h"
#include "game/scenes/ArenaScene.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameWorld.h"
#include "game/scenes/PlayerTemplate.h"

namespace game {
namespace {

// The elements under `root` that are shown and reach outside the screen.
std::vector<std::string> offScreen(engine::World& world, engine::GameObject& root) {
  // Lays the canvases out first, because the caller changes the screen size or moves the body
  // without stepping a frame, and the rects would otherwise still be those of the old layout.
  engine::Canvas::forceUpdateCanvases(world);
  const engine::Screen& screen = engine::screen(world);
  std::vector<std::string> names;
  for (engine::RectTransform* r : root.getComponentsInChildren<engine::RectTransform>()) {
    if (!r->gameObject().activeInHierarchy()) continue;
    const engine::UiRect rect = r->rect();
    // Takes two opposite corners of the local rect into the space the screen is measured in. Two
    // are enough as long as elements are neither turned nor mirrored.
    const engine::Vec3 low = r->transform().transformPoint({rect.x, rect.y, 0});
    const engine::Vec3 high = r->transform().transformPoint({rect.x + rect.width, rect.y + rect.height, 0});
    // Half a pixel absorbs float rounding: on a 1280 wide screen a right edge at 1280.4 passes and
    // one at 1280.6 is reported.
    const float slack = 0.5f;
    if (low.x < -slack || low.y < -slack || high.x > screen.width + slack || high.y > screen.height + slack)
      names.push_back(r->gameObject().name());
  }
  return names;
}

// Neither world gets a catalog, so no scene is involved: this covers only the services and the
// network client. The two differ in seed and name.
TEST(Composition, WorldsWithoutAServerAddressMeetOnTheEmbeddedServer) {
  engine::World a(engine::WorldOptions{nullptr, nullptr, 1, "a"});
  engine::World b(engine::WorldOptions{nullptr, nullptr, 2, "b"});
  // Called without an address list, unlike the store tests, which pass their server's address. It
  // comes before the connect calls, which rely on what it sets up.
  for (engine::World* w : {&a, &b}) attachServices(*w);
  engine::net::NetworkClient& na = engine::net::NetworkClient::attach(a);
  engine::net::NetworkClient& nb = engine::net::NetworkClient::attach(b);
  // Both worlds are stepped together, so either side can answer while the test waits for the
  // other.
  std::vector<engine::World*> both{&a, &b};
  ASSERT_TRUE(na.connectUsingSettings());
  ASSERT_TRUE(nb.connectUsingSettings());
  ASSERT_TRUE(engine::stepUntil(both, [&] { return na.isConnected() && nb.isConnected(); }));
  // A true result only means that the request went out; being in the room shows up some steps
  // later, hence the wait after it.
  ASSERT_TRUE(na.createRoom("local", {true, true, 4, false}));
  ASSERT_TRUE(engine::stepUntil(both, [&] { return na.inRoom(); }));
  ASSERT_TRUE(nb.joinRoom("local"));
  // Waits for both views of the join: b has entered, and a has been told of a second player. With
  // a server for each world, b would find no room named "local" and the count would stay at 1.
  ASSERT_TRUE(engine::stepUntil(both, [&] { return nb.inRoom() && na.currentRoom()->playerCount() == 2; }));
}

TEST(MenuScene, HoldsTheRoomManager) {
  engine::World world({.catalog = &gameCatalog()});
  // The Instance() lookups work on the current world, which this scope sets until the test ends.
  engine::WorldScope scope(world);
  world.loadSceneNow(kMenuScene);
  NetworkRoom* room = NetworkRoom::Instance();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->MenuSceneIndex, 1);
  EXPECT_FALSE(room->InGame);
  EXPECT_EQ(room->MatchPoints, 0);
}

TEST(ArenaScene, HoldsGroundSpawnPointsTablesOverlayAndChat) {
  engine::World world({.catalog = &gameCatalog()});
  engine::WorldScope scope(world);
  world.loadSceneNow(kArenaScene);
  GameManager* m = GameManager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_GE(m->SpawnPoints.size(), 6u);
  std::set<std::pair<int, int>> places;
  for (auto& p : m->SpawnPoints) {
    ASSERT_TRUE(p);
    // Positions are cut to whole units and height is ignored, so (3.2, 5) and (3.9, 5) both become
    // {3, 5} and count as one place. Spawn points therefore have to differ by more than a fraction
    // of a unit.
    places.insert({static_cast<int>(p->position().x), static_cast<int>(p->position().z)});
  }
  EXPECT_EQ(places.size(), m->SpawnPoints.size()) << "every spawn point has its own place";
  EXPECT_EQ(m->Skins.size(), static_cast<std::size_t>(keys::kSkinCount));
  std::set<std::string> skinNames;
  // Names go into a set, so a skin listed twice makes it smaller than the list.
  for (auto& s : m->Skins) skinNames.insert(s->name());
  EXPECT_EQ(skinNames.size(), m->Skins.size());

  // Every collider tagged with a digit names a footstep set that has clips; sets 0 to 4 exist.
  ASSERT_GE(m->FootstepSets.size(), 5u);
  std::set<std::string> surfaces;
  for (engine::Collider* c : world.findAll<engine::Collider>()) {
    const std::string& tag = c->gameObject().tag();
    // Only a tag of exactly one digit names a surface; an empty tag, a word or "10" is passed
    // over. The size test comes first so that tag[0] is read only when it exists.
    if (tag.size() != 1 || tag[0] < '0' || tag[0] > '9') continue;
    surfaces.insert(tag);
    // The digit is the index: tag "3" gives 3 and needs at least four footstep sets.
    ASSERT_LT(static_cast<std::size_t>(tag[0] - '0'), m->FootstepSets.size()) << c->gameObject().name();
  }
  EXPECT_GE(surfaces.size(), 3u) << "ground of several kinds";
  for (auto& set : m->FootstepSets) EXPECT_FALSE(set.Clips.empty());
  EXPECT_NE(world.find("Floor"), nullptr);
  EXPECT_NE(world.find("Ramp"), nullptr);

  ASSERT_TRUE(m->LeavingOverlay);
  EXPECT_FALSE(m->LeavingOverlay->activeSelf());

  ChatMaster* chat = ChatMaster::Instance();
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->Content && chat->MessageInput && chat->Source && chat->ScrollView);
  ASSERT_TRUE(chat->LineTemplate);
  EXPECT_NE(chat->LineTemplate->getComponent<engine::Text>(), nullptr);
  ASSERT_TRUE(chat->View);
  // The chat's view is part of the scene, not spawned by a player, so its id is a constant that
  // every client's copy of the scene shares.
  EXPECT_EQ(chat->View->viewId(), kChatViewId);
  EXPECT_TRUE(chat->View->isSceneView());
  EXPECT_TRUE(chat->NoticeClip && chat->DisconnectClip && chat->AlertClip);

  // The send button is bound to SendMessage: a refused message stays in the field, so a blank
  // one shows that the button reached the chat without needing a room.
  engine::Button* send = world.find("SendButton")->getComponent<engine::Button>();
  ASSERT_NE(send, nullptr);
  // Exactly one listener: with none the button would be dead, with two a press would act twice.
  EXPECT_EQ(send->onClick.size(), 1u);

  // The overlay and the chat lie on the screen, whatever its size.
  m->LeavingOverlay->setActive(true);
  // One wide and one 4:3 screen, so a layout that fits only one shape is caught. The overlay was
  // switched on just before because offScreen skips inactive elements.
  for (engine::Screen size : {engine::Screen{1280, 720}, engine::Screen{800, 600}}) {
    engine::screen(world) = size;
    EXPECT_EQ(offScreen(world, *world.find("Canvas")), std::vector<std::string>{}) << size.width;
  }
}

TEST(PlayerTemplate, HoldsTheBodyTheMatchCodeExpects) {
  engine::World world({.catalog = &gameCatalog()});
  engine::WorldScope scope(world);
  world.loadSceneNow(kArenaScene);
  // Instantiated in the world directly, not through the network, so the body has no owning player.
  engine::GameObject* root = world.instantiate(kPlayerTemplateName, {0, 1, 0}, engine::Quat::identity());
  ASSERT_NE(root, nullptr);
  NetworkPlayer* p = root->getComponent<NetworkPlayer>();
  ASSERT_NE(p, nullptr);
  // Compares pointers, so the field must refer to the view on the root itself; a limb's view would
  // not do.
  EXPECT_EQ(p->View.get(), root->getComponent<engine::net::NetworkView>());
  EXPECT_NE(root->getComponent<engine::net::TransformSync>(), nullptr);
  EXPECT_EQ(p->MainCollider.get(), root->getComponent<engine::CapsuleCollider>());
  EXPECT_EQ(p->RootBody.get(), root->getComponent<engine::Rigidbody>());
  EXPECT_TRUE(p->BodyAudio && p->HitClip && p->FallClip);

  ASSERT_GE(root->transform().childCount(), 6);
  // The marker is addressed by child index, so reordering the template's children breaks it even
  // if the name stays.
  EXPECT_EQ(root->transform().child(NetworkPlayer::kProtectionMarkerChild)->gameObject().name(), "SniperEvents");

  ASSERT_GE(p->BodyRenderers.size(), 6u);
  // Renderers and colliders are parallel lists: entry i of both belongs to one limb. The loop
  // below indexes both with the same i, so a difference in length has to stop the test here.
  ASSERT_EQ(p->LimbColliders.size(), p->BodyRenderers.size());
  // Starts with the body's view, so six limbs with views of their own give seven entries. A limb
  // sharing a view with another limb or with the body leaves fewer.
  std::set<engine::net::NetworkView*> views{p->View.get()};
  for (std::size_t i = 0; i < p->BodyRenderers.size(); ++i) {
    engine::GameObject& limb = p->BodyRenderers[i]->gameObject();
    auto* view = limb.getComponent<engine::net::NetworkView>();
    EXPECT_NE(view, nullptr) << limb.name();
    views.insert(view);
    EXPECT_EQ(&p->LimbColliders[i]->gameObject(), &limb);
    EXPECT_EQ(limb.tag(), "DamageSystem");
  }
  EXPECT_EQ(views.size(), p->BodyRenderers.size() + 1) << "each limb has a view of its own";

  // The heads-up display covers the screen wherever the body stands.
  ASSERT_TRUE(p->OwnerOnlyObject);
  engine::Transform* hud = p->OwnerOnlyObject->transform().find("Hud");
  ASSERT_NE(hud, nullptr);
  p->OwnerOnlyObject->setActive(true);
  // Moves the body far from where it was created; a display that followed the body's position
  // would now leave the screen.
  root->transform().setPosition({30, 2, -12});
  EXPECT_EQ(offScreen(world, hud->gameObject()), std::vector<std::string>{});
  const engine::Vec3 bar = p->HealthBar->transform().position();
  EXPECT_LT(bar.x, engine::screen(world).width / 2.0f) << "the health bar sits in the lower left";
  // Screen y grows upwards, so a value below half the height means the lower half.
  EXPECT_LT(bar.y, engine::screen(world).height / 2.0f);

  // The animator syncs through its own view, apart from the body's transform sync.
  ASSERT_TRUE(p->BodyAnimator);
  engine::GameObject& model = p->BodyAnimator->gameObject();
  EXPECT_NE(&model, root);
  EXPECT_NE(model.getComponent<engine::net::NetworkView>(), nullptr);
  EXPECT_NE(model.getComponent<engine::net::AnimatorSync>(), nullptr);
  for (const char* param : {"Speed", "Crouch", "Swing", "Stab"}) EXPECT_TRUE(p->BodyAnimator->hasParameter(param)) << param;

  ASSERT_EQ(p->WeaponModels.size(), 5u);
  // Only the first weapon model starts active; a second active one would show two weapons at once.
  for (std::size_t i = 0; i < p->WeaponModels.size(); ++i) EXPECT_EQ(p->WeaponModels[i]->activeSelf(), i == 0);
  ASSERT_TRUE(p->ViewObject);
  // The true argument includes inactive objects, which is needed because the view object is
  // switched off on this copy.
  EXPECT_NE(p->ViewObject->getComponentInChildren<engine::Camera>(true), nullptr);
  EXPECT_NE(p->ViewObject->getComponentInChildren<engine::Animator>(true), nullptr) << "the arms' animator";
  EXPECT_FALSE(p->OwnSkinRenderers.empty());
  ASSERT_TRUE(p->NameTag);
  EXPECT_TRUE(p->NameTag->Label);
  EXPECT_GE(p->ControlSets.size(), 2u);
  EXPECT_TRUE(p->OwnerOnlyObject && p->DeathViewParent && p->DeathObject && p->GunHud && p->ScopeOverlay);

  // The movement: the controller on the body, the head bob and the owner's steps in the view.
  PlayerMovementController* mover = p->Controller.get();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(&mover->gameObject(), root);
  EXPECT_TRUE(mover->Head && mover->ArmsAnimator && mover->BodyAnimator && mover->CrouchAnimator &&
              mover->ViewCamera && mover->WeaponCamera && mover->CrouchButton && mover->Movement.RunAnimator);
  // The controller and the player must drive the same animator, or movement would animate
  // something other than the model whose state is synced.
  EXPECT_EQ(mover->BodyAnimator.get(), p->BodyAnimator.get());
  auto* bob = p->ViewObject->getComponentInChildren<CameraBob>(true);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->MovementController.get(), mover);
  EXPECT_GT(bob->StrideInterval, 0);
  ASSERT_TRUE(mover->Steps);
  StepSounds& steps = *mover->Steps;
  // The step sounds must sit on the mover's object or below it, since the search goes up through
  // the parents.
  EXPECT_EQ(steps.gameObject().getComponentInParent<PlayerMovementController>(), mover);
  // The surface announcement "a"(int) goes through a view apart from the body's, whose "a"(int)
  // shows a weapon model; it reaches the Footstep of the other clients' copies.
  ASSERT_TRUE(steps.View && steps.OwnFootstep && steps.Source && steps.RayOrigin);
  EXPECT_NE(steps.View.get(), p->View.get());
  EXPECT_NE(&steps.View->gameObject(), root);
  // The footstep shares its object with the view, as a message sent through a view is handled by
  // components beside it.
  EXPECT_EQ(&steps.OwnFootstep->gameObject(), &steps.View->gameObject());
  // A NetworkPlayer here would also answer "a"(int) and take a surface number for a weapon model.
  EXPECT_EQ(steps.View->gameObject().getComponents<NetworkPlayer>().size(), 0u);

  // Outside a room the copy is nobody's: it is set up as another player's copy.
  EXPECT_FALSE(p->ViewObject->activeSelf());
  // A copy's position comes from the network, so local physics must not push it.
  EXPECT_TRUE(p->RootBody->isKinematic());
  EXPECT_EQ(NetworkPlayer::Local(), nullptr);
}

}  // namespace
}  // namespace game
