#pragma once
// The networked player body: one copy of each player's body on every client of the room. The
// owner's copy takes the decisions; the other copies follow the remote calls it sends:
// "m" (skin), "x" (melee swing trigger) and "a" (weapon model).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/media/anim/Animator.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/ui/Slider.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/NameCanvas.h"
#include "game/match/PlayerMovementController.h"

namespace engine {
class MethodTable;
}

namespace game {

class NetworkPlayer : public engine::Component {
 public:
  // Layer of the owner's own limb colliders.
  static constexpr int kOwnLimbLayer = 9;
  // Index of the child whose name is the spawn-protection flag.
  static constexpr int kProtectionMarkerChild = 5;

  // The body owned by the local client; set when the owner's copy is created, never cleared.
  static NetworkPlayer* Local() { return local_->get(); }

  std::uint32_t BloodMask = 1;                      // layers that blood drips land on
  engine::Ref<engine::GameObject> BloodDecalTemplate;
  engine::Ref<engine::Slider> HealthBar;            // shows Health
  std::vector<engine::Ref<engine::Renderer>> BodyRenderers;  // the third-person body's parts
  std::vector<engine::Ref<engine::Collider>> LimbColliders;  // the limbs' hit zones
  engine::Ref<PlayerMovementController> Controller;  // the body's movement controller
  engine::Ref<engine::net::NetworkView> View;       // owned by the body's player
  engine::Ref<engine::Animator> BodyAnimator;
  engine::Ref<engine::GameObject> GunHud;
  float Health = 100;
  engine::Ref<engine::GameObject> ScopeOverlay;
  std::vector<engine::Ref<engine::GameObject>> ControlSets;  // on-screen control sets
  engine::Ref<engine::Transform> DeathViewParent;
  engine::Ref<engine::GameObject> ViewObject;       // the first-person view
  engine::Ref<engine::Rigidbody> RootBody;
  engine::Ref<engine::Collider> MainCollider;       // enabled while alive
  engine::Ref<engine::GameObject> OwnerOnlyObject;
  engine::Ref<NameCanvas> NameTag;
  engine::Ref<engine::GameObject> DeathObject;
  std::shared_ptr<const engine::AudioClip> HitClip;
  std::vector<engine::Ref<engine::GameObject>> WeaponModels;  // one shown at a time
  std::vector<engine::Ref<engine::Renderer>> OwnSkinRenderers;  // dressed in the owner's skin
  engine::Ref<engine::AudioSource> BodyAudio;
  std::shared_ptr<const engine::AudioClip> FallClip;

  void onCreate() override;

  // Remote calls received by the other clients' copies; each comes only from the body's owner.
  void m(int skin);
  void x(std::string trigger);
  void a(int model);

  // Shows model `model` on the other clients' copies; the sender's own models stay.
  void SendWeaponIndex(int model);
  void ResendWeaponIndex() { SendWeaponIndex(WeaponIndex); }
  // Leaves exactly control set n active; an index outside the list changes nothing.
  void ShowOnly(int n);
  // Meaningful on the owner's copy: protected while the marker's name does not begin with "S".
  bool IsSpawnProtected() const;
  bool IsDead() const;

  // The index of the weapon model currently shown.
  int weaponIndex() const { return WeaponIndex; }
  engine::GameObject* protectionMarker() const { return ProtectionMarker.get(); }

  const engine::MethodTable* methods() const override;

 private:
  void setUpOwnersCopy();
  void setUpOthersCopy();

  engine::Ref<engine::GameObject> ProtectionMarker;
  int WeaponIndex = 0;

  static inline engine::PerWorld<engine::Ref<NetworkPlayer>> local_;
};

}  // namespace game
