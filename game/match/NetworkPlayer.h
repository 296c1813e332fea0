#pragma once
// The networked player body: one copy of each player's body on every client of the room. The
// owner's copy takes the decisions (health, death, respawn, fall damage); the other copies
// follow the remote calls it sends: "m" (skin), "x" (melee swing trigger), "a" (weapon model),
// "Rg" (the ragdoll of a death), "Rp" (the revive) and "Rp2" (the limbs' blood reset).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Quat.h"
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
  // Layer of the limb colliders of the other clients' copies (the template's).
  static constexpr int kLimbLayer = 8;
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

  // Death comes below this health; above full health counts as cheating.
  static constexpr float kDeathHealth = 0.1f;
  static constexpr float kFullHealth = 100;
  static constexpr float kRespawnDelay = 10;
  static constexpr float kProtectionTime = 2.5f;
  static constexpr int kHitLayer = 2;  // the arms animator's layer of the hit and fall reactions

  void onCreate() override;
  // Fall damage on the owner's copy: a hard landing shakes the arms, a harder one hurts.
  void onContactBegin(const engine::Contact& contact) override;

  // Shows the health, and ends the life below 0.1 (or kicks above 100); the owner's copy while
  // alive only.
  void CheckHealth();
  // The first-person arms flinch on layer 2.
  void PlayHitReaction();
  void Die();
  // Remote calls from the owner: the ragdoll, the revive, and the reset of every limb's blood.
  void Rg();
  void Rp();
  void Rp2();
  void Respawn();
  // Fall damage for a landing at vertical speed vy (positive downwards into the ground).
  void Land(float vy);

  // Routines, created without being started.
  engine::Routine RespawnRoutine();
  engine::Routine SpawnProtectionRoutine();
  engine::Routine HealthWatchRoutine();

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
  // Every rigid body of the hierarchy (active objects), the root's included.
  std::vector<engine::Rigidbody*> bodies() const;
  // The limbs take the pose they had in the template, as the animation would hold them.
  void restoreLimbPoses();
  void kickForCheating();

  struct LimbPose {
    engine::Ref<engine::Transform> limb;
    engine::Vec3 position;
    engine::Quat rotation;
  };
  std::vector<LimbPose> limbPoses_;
  bool kickedThisLife_ = false;
  engine::Vec3 viewHome_{};

  engine::Ref<engine::GameObject> ProtectionMarker;
  int WeaponIndex = 0;

  static inline engine::PerWorld<engine::Ref<NetworkPlayer>> local_;
};

}  // namespace game
