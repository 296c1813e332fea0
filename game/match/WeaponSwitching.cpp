/*
 * Keeps CurrentIndex, the active gun object and the icon bar in step. Creation, the 2 key and the
 * refill all go through SwitchWeapon, which swaps the active object and restarts the bar routine.
 * That routine empties the bar at once, waits for the end of the frame, then makes one icon per
 * entry of Guns and scrolls the selected one into view.
 */
#include "game/match/WeaponSwitching.h"

#include <cstdint>

#include "engine/core/World.h"
#include "engine/media/input/Input.h"
#include "engine/media/ui/Canvas.h"
#include "game/match/Gun.h"
#include "game/match/Rocket.h"
#include "game/match/WeaponIcon.h"

namespace game {

void WeaponSwitching::onCreate() {
  *instance_ = this;
  for (auto& gun : Guns)
    if (gun) gun->StoreStatShadows();
  SwitchWeapon(0, true);
}

void WeaponSwitching::onUpdate() {
  if (engine::Input::of(world()).getKeyDown(engine::KeyCode::Alpha2)) SwitchWeapon(1, false);
}

engine::GameObject* WeaponSwitching::gunObject(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= Guns.size()) return nullptr;
  Gun* gun = Guns[static_cast<std::size_t>(index)].get();
  return gun ? &gun->gameObject() : nullptr;
}

void WeaponSwitching::SwitchWeapon(int n, bool absolute) {
  const auto count = static_cast<std::int64_t>(Guns.size());
  if (count == 0 || (absolute && (n < 0 || n >= count))) return;
  if (SwitchAnimator) SwitchAnimator->setTrigger("ItemSwitch");
  if (SwitchSound) SwitchSound->play();
  // This must run before CurrentIndex changes, since the old gun is found through it. Selecting
  // the current gun again turns it off and on, so it ends active.
  if (engine::GameObject* old = gunObject(CurrentIndex)) old->setActive(false);
  int next = n;
  if (!absolute) {
    // Overshooting lands on the opposite end, not on a remainder: with 3 guns, index 2 plus 1
    // gives 3 and so 0, while index 0 minus 1 gives 2. The 64-bit sum cannot overflow.
    const std::int64_t m = static_cast<std::int64_t>(CurrentIndex) + n;
    next = m >= count ? 0 : m < 0 ? static_cast<int>(count - 1) : static_cast<int>(m);
  }
  CurrentIndex = next;
  if (engine::GameObject* now = gunObject(CurrentIndex)) now->setActive(true);
  // One bar at a time: a rebuild still waiting for the end of the frame gives way to this one.
  stopRoutines("WeaponBar");
  startRoutine("WeaponBar", WeaponBarRoutine());
}

void WeaponSwitching::RefreshWeapons() {
  for (auto& gun : Guns) {
    if (!gun) continue;
    gun->Ammo = gun->MagazineSize;
    // A refilled launcher carries its rocket again, as after a reload.
    if (gun->IsLauncher && gun->LoadedRocket) gun->LoadedRocket->ShowModel();
  }
  SwitchWeapon(0, true);
}

engine::Routine WeaponSwitching::WeaponBarRoutine() {
  if (engine::RectTransform* content = BarContent.get()) {
    // The loop walks its own copy of the list, because detaching a child changes the parent's
    // children.
    std::vector<engine::Transform*> old = content->transform().children();
    for (engine::Transform* child : old) {
      // Out of the bar at once, so the new icons' places and positions are theirs alone.
      child->setParent(nullptr, true);
      world().destroy(child->gameObject());
    }
  }
  int iconCounter = 0;
  co_await engine::wait::endOfFrame();
  // Looked up only after the wait, as either object may be gone by then.
  engine::RectTransform* content = BarContent.get();
  engine::Image* iconTemplate = IconTemplate.get();
  if (!content || !iconTemplate) co_return;
  for (auto& gun : Guns) {
    engine::GameObject& copy = world().instantiate(iconTemplate->gameObject(), &content->transform());
    copy.transform().setAsLastSibling();
    copy.setActive(true);
    auto* image = copy.getComponent<engine::Image>();
    // An empty entry still gets an icon, without a sprite from a gun, so iconCounter matches the
    // index in Guns.
    WeaponIcon* icon = gun ? gun->gameObject().getComponent<WeaponIcon>() : nullptr;
    if (image && icon) image->setSprite(icon->Icon);
    if (image) {
      if (iconCounter == CurrentIndex) {
        image->color = SelectedIconColor.toColor();
        if (auto* rect = copy.getComponent<engine::RectTransform>()) ScrollIconIntoView(*rect);
      } else {
        image->color = IconColor.toColor();
      }
    }
    ++iconCounter;
  }
}

void WeaponSwitching::ScrollIconIntoView(engine::RectTransform& icon) {
  engine::RectTransform* content = BarContent.get();
  engine::ScrollView* scroll = BarScroll.get();
  if (!content || !scroll) return;
  // The icons were only just added, so the layout is brought up to date before positions are read.
  engine::Canvas::forceUpdateCanvases(world());
  const engine::Transform& space = scroll->transform();
  const engine::Vec3 p = space.inverseTransformPoint(content->transform().position());
  const engine::Vec3 q = space.inverseTransformPoint(icon.transform().position());
  content->setAnchoredPosition({p.x - q.x, p.y - q.y});
  // Only the horizontal shift is kept; y and z return to 0.
  const engine::Vec3 local = content->transform().localPosition();
  content->transform().setLocalPosition({local.x, 0, 0});
}

}  // namespace game
