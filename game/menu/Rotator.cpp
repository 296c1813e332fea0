#include "game/menu/Rotator.h"

#include "engine/core/Methods.h"
#include "engine/core/Transform.h"
#include "engine/math/Quat.h"

namespace game {

void Rotator::onEnable() { invokeRepeating("Rotate", 0, kPeriod); }

void Rotator::onDisable() { cancelInvoke(); }

void Rotator::Rotate() {
  // A turn made as a rotation in local space: adding to Euler angles read back from the rotation
  // would stall where the pitch reads 90 degrees.
  engine::Transform& t = transform();
  t.setLocalRotation(engine::normalized(t.localRotation() * engine::fromEuler(AngleX, AngleY, AngleZ)));
}

const engine::MethodTable* Rotator::methods() const {
  static const engine::MethodTable table = engine::MethodTable().add("Rotate", &Rotator::Rotate);
  return &table;
}

}  // namespace game
