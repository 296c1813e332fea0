#include "game/match/NetworkPlayer.h"

#include "engine/core/Methods.h"
#include "engine/net/NetworkClient.h"
#include "game/common/ProfileKeys.h"
#include "game/match/GameManager.h"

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
    return t;
  }();
  return &table;
}

void NetworkPlayer::onCreate() {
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
    c->setTrigger(true);
    c->gameObject().setLayer(kOwnLimbLayer);
  }

  // A stored skin outside the table reads as the body's own look.
  int skin = world().settings().getInt(keys::kSkin, 0);
  const auto* skins = skinTable();
  // Compared before subtracting: the lowest integer has no predecessor.
  if (!skins || skin < 1 || !inRange(*skins, skin - 1)) skin = 0;
  if (skin != 0) {
    if (View) View->rpc("m", CallTarget::OthersBuffered, skin - 1);
    const auto& material = (*skins)[static_cast<std::size_t>(skin - 1)];
    for (auto& r : OwnSkinRenderers)
      if (r) r->setSharedMaterial(material);
  }

  if (transform().childCount() > kProtectionMarkerChild)
    ProtectionMarker = transform().child(kProtectionMarkerChild)->gameObject();
}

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
  if (!skins || !inRange(*skins, skin)) return;
  const auto& material = (*skins)[static_cast<std::size_t>(skin)];
  for (auto& r : BodyRenderers)
    if (r) r->setSharedMaterial(material);
}

void NetworkPlayer::x(std::string trigger) {
  if (BodyAnimator) BodyAnimator->setTrigger(trigger);
}

void NetworkPlayer::a(int model) {
  if (!inRange(WeaponModels, model)) return;
  if (inRange(WeaponModels, WeaponIndex) && WeaponModels[static_cast<std::size_t>(WeaponIndex)])
    WeaponModels[static_cast<std::size_t>(WeaponIndex)]->setActive(false);
  if (auto& shown = WeaponModels[static_cast<std::size_t>(model)]) shown->setActive(true);
  WeaponIndex = model;
}

void NetworkPlayer::SendWeaponIndex(int model) {
  WeaponIndex = model;
  if (View) View->rpc("a", CallTarget::Others, model);
}

void NetworkPlayer::ShowOnly(int n) {
  if (!inRange(ControlSets, n)) return;
  for (auto& set : ControlSets)
    if (set) set->setActive(false);
  if (auto& shown = ControlSets[static_cast<std::size_t>(n)]) shown->setActive(true);
}

bool NetworkPlayer::IsSpawnProtected() const {
  if (!ProtectionMarker) return false;
  const std::string& name = ProtectionMarker->name();
  return name.empty() || name[0] != 'S';
}

bool NetworkPlayer::IsDead() const { return MainCollider && !MainCollider->enabled(); }

}  // namespace game
