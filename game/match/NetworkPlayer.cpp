/*
 * Runs a player's body on every client: its look, health, death, respawn and fall damage. onCreate
 * splits the copies by ownership; the owner's copy decides health and death and passes the results
 * on by remote calls. A death goes from CheckHealth to Die, which sends Rg and starts
 * RespawnRoutine; after the delay that routine sends Rp and calls Respawn, which sends Rp2 to stop
 * the limbs bleeding. The main collider doubles as the death flag, so switching it also decides
 * whether CheckHealth acts.
 */
#include "game/match/NetworkPlayer.h"

#include <algorithm>

#include "engine/core/Methods.h"
#include "engine/core/Random.h"
#include "engine/net/NetworkClient.h"
#include "engine/physics/Contact.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"
#include "game/match/Gsw.h"
#include "game/match/NetworkLimb.h"
#include "game/match/StepSounds.h"
#include "game/match/WeaponSwitching.h"
#include "game/rooms/NetworkRoom.h"

namespace game {

using engine::net::CallTarget;

namespace {

// The skin table of the current match manager, or none.
const std::vector<std::shared_ptr<engine::Material>>* skinTable() {
  GameManager* manager = GameManager::Instance();
  return manager ? &manager->Skins : nullptr;
}

template <class T>
bool inRange(const std::vector<T>& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

}  // namespace

const engine::MethodTable* NetworkPlayer::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    const unsigned remote = engine::kRemote | engine::kOwnerOnly;
    t.add("m", &NetworkPlayer::m, remote);
    t.add("x", &NetworkPlayer::x, remote);
    t.add("a", &NetworkPlayer::a, remote);
    t.add("Rg", &NetworkPlayer::Rg, remote);
    t.add("Rp", &NetworkPlayer::Rp, remote);
    t.add("Rp2", &NetworkPlayer::Rp2, remote);
    t.addRoutine("RespawnRoutine", &NetworkPlayer::RespawnRoutine);
    t.addRoutine("SpawnProtectionRoutine", &NetworkPlayer::SpawnProtectionRoutine);
    t.addRoutine("HealthWatchRoutine", &NetworkPlayer::HealthWatchRoutine);
    return t;
  }();
  return &table;
}

void NetworkPlayer::onCreate() {
  if (ViewObject) viewHome_ = ViewObject->transform().localPosition();
  // Limb poses are recorded before a ragdoll can disturb them, for restoreLimbPoses to put back.
  // The root is left out because its pose is the player's place in the world, which a revival must
  // not rewind.
  for (engine::Rigidbody* rb : bodies())
    if (rb != RootBody.get())
      limbPoses_.push_back({rb->transform(), rb->transform().localPosition(), rb->transform().localRotation()});
  if (View && View->isMine())
    setUpOwnersCopy();
  else
    setUpOthersCopy();
}

void NetworkPlayer::setUpOwnersCopy() {
  if (OwnerOnlyObject) OwnerOnlyObject->setActive(true);
  *local_ = this;
  if (ViewObject) ViewObject->setActive(true);
  for (auto& r : BodyRenderers)
    if (r) r->setEnabled(false);
  if (NameTag) NameTag->gameObject().setActive(false);
  if (OwnerOnlyObject) OwnerOnlyObject->setActive(true);
  for (auto& c : LimbColliders) {
    if (!c) continue;
    // Triggers do not push other colliders, so the limbs cannot shove the living body about. Rg
    // makes them solid for the ragdoll and Rp turns them back.
    c->setTrigger(true);
    c->gameObject().setLayer(kOwnLimbLayer);
  }

  // A stored skin outside the table reads as the body's own look.
  int skin = world().settings().getInt(keys::kSkin, 0);
  const auto* skins = skinTable();
  // Compared before subtracting: the lowest integer has no predecessor.
  if (!skins || skin < 1 || !inRange(*skins, skin - 1)) skin = 0;
  if (skin != 0) {
    // The stored setting counts from 1, with 0 for the body's own look, while the table and m
    // count from 0: a stored 3 is sent as 2. The call is buffered so that players who join later
    // see the skin too.
    if (View) View->rpc("m", CallTarget::OthersBuffered, skin - 1);
    const auto& material = (*skins)[static_cast<std::size_t>(skin - 1)];
    for (auto& r : OwnSkinRenderers)
      if (r) r->setSharedMaterial(material);
  }

  if (transform().childCount() > kProtectionMarkerChild)
    ProtectionMarker = transform().child(kProtectionMarkerChild)->gameObject();
  // Fills the health bar at the start instead of at the first change of health.
  CheckHealth();
}

// Another client drives this body, so the local controller and physics are kept from moving it,
// and its view stays off.
void NetworkPlayer::setUpOthersCopy() {
  if (Controller) Controller->setEnabled(false);
  if (RootBody) RootBody->setKinematic(true);
  if (ViewObject) ViewObject->setActive(false);
  if (NameTag && NameTag->Label) {
    const engine::net::Player* owner = View ? View->owner() : nullptr;
    NameTag->Label->setText(owner ? owner->nickname : std::string());
  }
  for (auto& c : LimbColliders)
    if (c) c->setTrigger(true);
}

void NetworkPlayer::m(int skin) {
  const auto* skins = skinTable();
  // The index comes from another client, whose value need not fit this table.
  if (!skins || !inRange(*skins, skin)) return;
  const auto& material = (*skins)[static_cast<std::size_t>(skin)];
  for (auto& r : BodyRenderers)
    if (r) r->setSharedMaterial(material);
}

void NetworkPlayer::x(std::string trigger) {
  if (BodyAnimator) BodyAnimator->setTrigger(trigger);
}

// The old model is hidden before the new one is shown, so a call with the current index leaves
// that model visible. WeaponIndex gets its own range check because SendWeaponIndex stores its
// argument unchecked.
void NetworkPlayer::a(int model) {
  if (!inRange(WeaponModels, model)) return;
  if (inRange(WeaponModels, WeaponIndex) && WeaponModels[static_cast<std::size_t>(WeaponIndex)])
    WeaponModels[static_cast<std::size_t>(WeaponIndex)]->setActive(false);
  if (auto& shown = WeaponModels[static_cast<std::size_t>(model)]) shown->setActive(true);
  WeaponIndex = model;
}

// The owner's copy just records the index; the call goes to the other clients, so WeaponModels
// here are not switched.
void NetworkPlayer::SendWeaponIndex(int model) {
  WeaponIndex = model;
  if (View) View->rpc("a", CallTarget::Others, model);
}

void NetworkPlayer::ShowOnly(int n) {
  // An index outside the list keeps the current set, rather than leaving all of them hidden.
  if (!inRange(ControlSets, n)) return;
  for (auto& set : ControlSets)
    if (set) set->setActive(false);
  if (auto& shown = ControlSets[static_cast<std::size_t>(n)]) shown->setActive(true);
}

// Protection is held in the case of the marker's first letter: Respawn writes "sniperEvents",
// which protects, and SpawnProtectionRoutine writes "SniperEvents", which ends it. Renaming the
// marker elsewhere would change the result. An empty name counts as protected, a missing marker
// does not.
bool NetworkPlayer::IsSpawnProtected() const {
  if (!ProtectionMarker) return false;
  const std::string& name = ProtectionMarker->name();
  return name.empty() || name[0] != 'S';
}

// A body without a main collider counts as alive.
bool NetworkPlayer::IsDead() const { return MainCollider && !MainCollider->enabled(); }

// ---- health, death and respawn ------------------------------------------------------------------

void NetworkPlayer::kickForCheating() {
  // One kick a life: a body left above full health does not announce itself again and again.
  if (kickedThisLife_) return;
  kickedThisLife_ = true;
  if (NetworkRoom* room = NetworkRoom::Instance()) room->KickForCheating();
}

// Call this after changing Health, as nothing here watches the field. The IsDead test keeps a limb
// that still bleeds after death from starting a second death and respawn. A health exactly at
// kDeathHealth still lives.
void NetworkPlayer::CheckHealth() {
  if (!View || !View->isMine() || IsDead()) return;
  if (HealthBar) {
    // The maximum first, so that the value is never clamped to an older maximum.
    HealthBar->setMaxValue(kFullHealth);
    HealthBar->setValue(Health);
  }
  if (Health < kDeathHealth)
    Die();
  else if (Health > kFullHealth)
    kickForCheating();
}

void NetworkPlayer::PlayHitReaction() {
  engine::Animator* arms = Controller ? Controller->ArmsAnimator.get() : nullptr;
  if (!arms) return;
  engine::Random& random = world().random();
  const int k = random.range(1, 4);
  arms->setLayerWeight(kHitLayer, random.range(0.1f, 1.0f));
  arms->play("Damage" + std::to_string(k), kHitLayer);
}

void NetworkPlayer::Die() {
  if (GameManager* manager = GameManager::Instance())
    if (manager->WeaponView) manager->WeaponView->setActive(false);
  if (Controller) Controller->setEnabled(false);
  if (RootBody) RootBody->setKinematic(true);
  // Switched off here without waiting for Rg, so that IsDead holds at once and further damage
  // cannot call Die again.
  if (MainCollider) MainCollider->setEnabled(false);
  if (ViewObject && DeathViewParent) ViewObject->transform().setParent(DeathViewParent.get(), true);
  if (DeathObject) DeathObject->setActive(true);
  // Buffered, so that a player who joins during the respawn delay also sees the body down.
  if (View) View->rpc("Rg", CallTarget::AllBufferedViaServer);
  startRoutine("RespawnRoutine", RespawnRoutine());
}

std::vector<engine::Rigidbody*> NetworkPlayer::bodies() const {
  return gameObject().getComponentsInChildren<engine::Rigidbody>();
}

void NetworkPlayer::Rg() {
  if (MainCollider) MainCollider->setEnabled(false);
  // A running animator would keep overwriting the limb poses that physics now has to move.
  if (BodyAnimator) BodyAnimator->setEnabled(false);
  const std::vector<engine::Rigidbody*> all = bodies();
  for (auto& c : LimbColliders)
    if (c) c->setTrigger(false);
  for (engine::Rigidbody* rb : all) rb->setKinematic(false);
  // The loop above may have freed the root as well; it has to stay put while the limbs fall.
  if (RootBody) RootBody->setKinematic(true);
}

void NetworkPlayer::Rp() {
  const bool mine = View && View->isMine();
  if (mine) {
    // Late joiners then see the body alive.
    auto& client = engine::net::NetworkClient::attach(world());
    client.removeBufferedCalls(*View, "Rg");
    // This call was itself sent buffered, so it is removed along with the Rg it cancels; otherwise
    // a pair would pile up with each death.
    client.removeBufferedCalls(*View, "Rp");
  }
  if (MainCollider) MainCollider->setEnabled(true);
  if (BodyAnimator) BodyAnimator->setEnabled(true);
  const std::vector<engine::Rigidbody*> all = bodies();
  for (auto& c : LimbColliders)
    if (c) c->setTrigger(true);
  // The limbs are frozen before their poses are restored, so physics does not pull them away
  // again.
  for (engine::Rigidbody* rb : all) rb->setKinematic(true);
  restoreLimbPoses();
  // Physics moves the root on the owner's copy; on the others it stays kinematic, as
  // setUpOthersCopy left it.
  if (RootBody) RootBody->setKinematic(!mine);
  for (Gsw* marker : gameObject().getComponentsInChildren<Gsw>()) world().destroy(marker->gameObject());
}

void NetworkPlayer::restoreLimbPoses() {
  for (const LimbPose& p : limbPoses_)
    if (engine::Transform* t = p.limb.get()) {
      t->setLocalPosition(p.position);
      t->setLocalRotation(p.rotation);
    }
}

// Limbs sit on the objects of the body's renderers, so those lead to them. ResetBlood then does
// the owner's or the remote part by itself.
void NetworkPlayer::Rp2() {
  for (auto& r : BodyRenderers)
    if (r)
      if (auto* limb = r->gameObject().getComponent<NetworkLimb>()) limb->ResetBlood();
}

void NetworkPlayer::Respawn() {
  if (!View || !View->isMine()) {
    if (Controller) Controller->setEnabled(false);
    if (RootBody) RootBody->setKinematic(true);
    if (ViewObject) ViewObject->setActive(false);
    return;
  }
  if (ProtectionMarker) ProtectionMarker->setName("sniperEvents");
  if (GameManager* manager = GameManager::Instance())
    if (manager->WeaponView) manager->WeaponView->setActive(true);
  if (RootBody) RootBody->setKinematic(false);
  // The collider and the full health must both be set before CheckHealth below: it does nothing
  // while IsDead holds, and the old health would start another death.
  if (MainCollider) MainCollider->setEnabled(true);
  if (ViewObject) {
    // Back at the height the template gives the view (its body's origin is at the feet).
    ViewObject->transform().setParent(&transform(), true);
    ViewObject->transform().setLocalPosition(viewHome_);
    ViewObject->transform().setLocalRotation(engine::Quat::identity());
  }
  if (DeathObject) DeathObject->setActive(false);
  Health = kFullHealth;
  kickedThisLife_ = false;
  View->rpc("Rp2", CallTarget::All);
  if (WeaponSwitching* weapons = WeaponSwitching::Instance()) weapons->RefreshWeapons();
  CheckHealth();
  if (Controller) {
    Controller->setEnabled(true);
    Controller->ForceStandUp();
  }
  startRoutine("SpawnProtectionRoutine", SpawnProtectionRoutine());
}

engine::Routine NetworkPlayer::RespawnRoutine() {
  co_await engine::wait::seconds(kRespawnDelay);
  if (GameManager* manager = GameManager::Instance()) manager->RespawnPlayer();
  if (View) View->rpc("Rp", CallTarget::AllBufferedViaServer);
  // Respawn does not depend on Rp having run here: it frees the root and enables the main collider
  // itself.
  Respawn();
}

engine::Routine NetworkPlayer::SpawnProtectionRoutine() {
  co_await engine::wait::seconds(kProtectionTime);
  if (ProtectionMarker) ProtectionMarker->setName("SniperEvents");
}

engine::Routine NetworkPlayer::HealthWatchRoutine() {
  const float remembered = Health;
  co_await engine::wait::seconds(0.2);
  if (Health == remembered) kickForCheating();
}

// ---- fall damage ----------------------------------------------------------------------------

void NetworkPlayer::onContactBegin(const engine::Contact& contact) { Land(contact.relativeVelocity.y); }

// Below a speed of 7 nothing happens, and NaN is refused as well. From 7 to 9 there is a reaction
// and a step sound without damage. Above that the loss is 2 * vy * (vy - 9), which starts from 0
// and climbs steeply: 20 at a speed of 10 and 72 at 12.
void NetworkPlayer::Land(float vy) {
  if (!View || !View->isMine()) return;
  if (!(vy >= 7)) return;
  engine::Animator* arms = Controller ? Controller->ArmsAnimator.get() : nullptr;
  if (arms) {
    // A harder landing shakes the arms more: the weight is about 0.14 at a speed of 7 and 0.26 at
    // 12.
    arms->setLayerWeight(kHitLayer, (vy - 3.5f) / 40 + 0.05f);
    arms->play("FallDamage", kHitLayer);
  }
  if (Controller && Controller->Steps) Controller->Steps->a();
  if (vy < 9) return;
  Health = Health - 2 * vy * (vy - 9);
  NetworkLimb* limb = !BodyRenderers.empty() && BodyRenderers[0]
                          ? BodyRenderers[0]->gameObject().getComponent<NetworkLimb>()
                          : nullptr;
  if (limb) {
    // The health left after the fall sets how much it bleeds, not the damage of the fall.
    limb->DripInterval = std::max(limb->DripInterval - 2 * Health * limb->BleedFactor, 0.0f);
    limb->startRoutine("RestartRemoteDrip", limb->RestartRemoteDrip());
  }
  if (BodyAudio && FallClip) BodyAudio->playOneShot(FallClip, 2.8f);
  // The fall wrote Health directly, so the bar and the death test have to catch up here.
  CheckHealth();
}

}  // namespace game
