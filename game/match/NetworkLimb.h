#pragma once
// One body part of a player body, on the object of one of the body's renderers, with a network
// view of its own. A hit arrives as the remote call "B" with its damage: the limb's owner (the
// wounded player's client) lowers the body's health and bleeds the limb; every other client
// shortens its copy's drip interval and shows one drip under it.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "engine/math/Gradient.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/NetworkView.h"

namespace engine {
class MethodTable;
}

namespace game {

class NetworkPlayer;

class NetworkLimb : public engine::Component {
 public:
  // The largest damage one hit can carry: the strongest weapon of the match (the scoped rifle's
  // 60) with its fivefold second ray. A larger damage counts as this, so a forged call cannot
  // leave a health that no drip can change.
  static constexpr float kDefaultMaxDamage = 300;

  float HealthFactor = 1;   // damage to health loss
  float BleedFactor = 1;    // how strongly damage shortens the drip interval
  float DripInterval = 10;  // seconds before each drip; the owner stops bleeding at 10
  engine::Ref<NetworkPlayer> Player;
  engine::Ref<engine::net::NetworkView> View;
  engine::Gradient BloodGradient;
  engine::Ref<engine::Image> BloodIndicator;  // may be absent
  float MaxBlood = 20;
  float Blood = 20;  // the owner's copy only; not clamped
  float MaxDamage = kDefaultMaxDamage;

  void onCreate() override;

  // Remote call: a hit with its damage, relayed to every client.
  void B(float damage);
  // The owner's damage step.
  void ApplyBloodDamage(float damage);
  // After a revival, on every copy: bleeding stops, the interval is 10 (and, on the owner's
  // copy, the blood full again).
  void ResetBlood();
  // Lowers the interval by amount x 0.5 x BleedFactor (not below 0) and shows one drip.
  void ShortenRemoteDrip(float amount);
  engine::Color GetBloodColor(float position) const;

  // Routines, created without being started.
  engine::Routine RestartBleed();
  engine::Routine RestartRemoteDrip();
  engine::Routine Bleed();
  engine::Routine go();

  bool isOwnersCopy() const;

  const engine::MethodTable* methods() const override;

 private:
  // One drip under the limb: grows a decal that is there or leaves a new one.
  void drip();
  void showBlood();
};

}  // namespace game
