/*
 * Runs the shop as a small state machine over SubShop, Browsed and PurchaseGuard. Shop1 and Shop0
 * open a sub-shop, Abc steps through the skins and sets up the action button, and Sap either
 * selects the browsed skin or opens the confirmation dialog. An armed PurchaseGuard makes Abc and
 * Sap ignore presses until Eef takes the answer or Back leaves the top level. Balances, owned
 * skins and the selection live in the settings shared with Menu, whose balance check a purchase
 * starts.
 */
#include "game/menu/Ship.h"

#include "engine/core/Methods.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/media/render/Material.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/ui/Button.h"
#include "engine/media/ui/Graphic.h"
#include "game/common/ProfileKeys.h"
#include "game/menu/Levels.h"
#include "game/menu/Menu.h"

namespace game {

namespace {

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->setActive(active);
}
void setInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
  if (button) button->interactable = interactable;
}
void setText(const engine::Ref<engine::Text>& label, std::string text) {
  if (label) label->setText(std::move(text));
}
void dress(const std::vector<engine::Ref<engine::Renderer>>& renderers, const std::shared_ptr<engine::Material>& m) {
  for (const auto& r : renderers)
    if (r) r->setSharedMaterial(m);
}

// How a price is paid: the settings key of the balance, the code that tells Menu::Ae which balance
// to watch, and the ending of the label.
struct Currency {
  std::string_view key;
  int checkCode;
  const char* suffix;
};
// The amount alone picks the currency: 30 is paid in Tokens, 100 already in Shards. The code 1
// stands for any value other than kTokensCheck, which Ae takes as Shards.
Currency currencyOf(int price) {
  if (price < Ship::kTokenPriceLimit) return {keys::kTokens, Menu::kTokensCheck, " Tokens"};
  return {keys::kShards, 1, " Shards"};
}

}  // namespace

// Enabling and disabling swap the shop with ReplacedView, so that view returns whichever way the
// shop is closed.
void Ship::onEnable() { setActive(ReplacedView, false); }

void Ship::onDisable() {
  setActive(SkinView, false);
  setActive(ReplacedView, true);
}

// The material list may be shorter than kSkins, so both limits are tested. The sign is tested
// before the cast, which would turn -1 into a huge index.
bool Ship::inTable(int skin) const {
  return skin >= 0 && skin < kSkins && static_cast<std::size_t>(skin) < SkinMaterials.size();
}

// Gives 0 for a skin without a price, which is the answer for every skin while Prices is still
// empty.
int Ship::price(int skin) const {
  return skin >= 0 && static_cast<std::size_t>(skin) < Prices.size() ? Prices[static_cast<std::size_t>(skin)] : 0;
}

int Ship::selectedSkin() const {
  const int skin = world().settings().getInt(keys::kSkin, 0);
  return inTable(skin) ? skin : 0;
}

void Ship::dressMenuModel(int skin) {
  if (inTable(skin)) dress(MenuModelRenderers, SkinMaterials[static_cast<std::size_t>(skin)]);
}

// Puts on a skin that needs no payment; nothing is charged here and the list of owned skins stays
// as it is.
void Ship::selectBrowsed() {
  setInteractable(ActionButton, false);
  setText(ActionLabel, "Selected");
  world().settings().setInt(keys::kSkin, Browsed);
  dressMenuModel(Browsed);
}

void Ship::Shop1() {
  SubShop = 2;
  for (auto& e : ShopEntries) setActive(e, false);
  setActive(SkinView, true);
  setActive(SkinShopPanel, true);
  // Prices doubles as the mark that browsing is set up. On later visits Browsed, the arrows and
  // the preview stay where the player left them.
  if (!Prices.empty()) return;
  Prices.assign(kPriceTable.begin(), kPriceTable.end());
  // Browsing starts at the stored skin, so an arrow is switched off only when that skin is the
  // first or the last.
  Browsed = selectedSkin();
  if (Browsed == 0)
    setInteractable(PreviousButton, false);
  else if (Browsed == kSkins - 1)
    setInteractable(NextButton, false);
  PreviewSkin(Browsed);
}

void Ship::Shop0() {
  SubShop = 1;
  for (auto& e : ShopEntries) setActive(e, false);
  // The preview model belongs to the skin shop alone.
  setActive(SkinView, false);
  setActive(OtherShopPanel, true);
}

void Ship::Back() {
  // Inside a sub-shop, Back returns only to the shop's entries; it takes another press to leave
  // the shop.
  if (SubShop != 0) {
    SubShop = 0;
    setActive(OtherShopPanel, false);
    setActive(SkinShopPanel, false);
    for (auto& e : ShopEntries) setActive(e, true);
    return;
  }
  // Drops a pending purchase; otherwise the shop would open again still armed, with Abc and Sap
  // ignoring presses.
  PurchaseGuard = 0;
  setActive(ConfirmDialog, false);
  gameObject().setActive(false);
  setActive(PreviousMenu, true);
}

void Ship::Abc(int step) {
  // Eef buys whatever Browsed names, so it must not move while the dialog waits for an answer.
  if (armed()) return;
  // Only the direction of step counts: 5 moves one skin forward just as 1 does, and 0 moves one
  // back.
  const int next = step >= 1 ? Browsed + 1 : Browsed - 1;
  // The arrows keep browsing inside the table; a press that would leave it is ignored.
  if (!inTable(next)) return;
  Browsed = next;
  const int last = static_cast<int>(SkinMaterials.size()) - 1;
  // With 16 materials, going from 14 to 15 switches Next off and Previous on. The opposite arrow
  // is switched on each time because a step away from an end makes it usable again.
  if (step >= 1) {
    if (Browsed == last) setInteractable(NextButton, false);
    setInteractable(PreviousButton, true);
  } else {
    if (Browsed == 0) setInteractable(PreviousButton, false);
    setInteractable(NextButton, true);
  }
  PreviewSkin(Browsed);

  engine::Settings& profile = world().settings();
  // A plain substring test: owning skin 12 ("|12") also reads as owning skin 1.
  const bool owned = profile.getString(keys::kOwnedSkins).find("|" + std::to_string(Browsed)) != std::string::npos;
  // The skin in use comes first, then skins from 2 up that are not owned, then those free to
  // select. The label is more than display: Sap reads it back to choose between selecting and
  // buying.
  if (Browsed == selectedSkin()) {
    setInteractable(ActionButton, false);
    setText(ActionLabel, "Selected");
  } else if (Browsed >= 2 && !owned) {
    const int cost = price(Browsed);
    // With 450 Shards, skin 2 at 100 reads "Buy", while skin 3 at 500 reads "Not enough money"
    // with its button off.
    const bool covered = profile.getInt(currencyOf(cost).key, 0) >= cost;
    setText(ActionLabel, covered ? "Buy" : "Not enough money");
    setInteractable(ActionButton, covered);
  } else {
    setInteractable(ActionButton, true);
    setText(ActionLabel, "Select");
  }
}

// Changes the preview model and its label only; Browsed and the stored skin stay as they are.
void Ship::PreviewSkin(int skin) {
  if (!inTable(skin)) return;
  const auto& material = SkinMaterials[static_cast<std::size_t>(skin)];
  dress(PreviewRenderers, material);
  const std::string name = material ? material->name() : std::string();
  const int cost = price(skin);
  // A missing price also reads as 0, so the index is tested too, and only skins 0 and 1 are called
  // free.
  if (cost < kTokenPriceLimit && (skin == 0 || skin == 1))
    setText(SkinLabel, name + " -  Free");
  else
    setText(SkinLabel, name + " - " + std::to_string(cost) + currencyOf(cost).suffix);
}

void Ship::Sap() {
  if (armed()) return;
  engine::Settings& profile = world().settings();
  // The free skins are put on directly, whatever the label says.
  if ((Browsed == 0 || Browsed == 1) && selectedSkin() != Browsed) {
    selectBrowsed();
    return;
  }
  // This wording must match what Abc writes; a change or translation in one place alone would send
  // owned skins to the dialog.
  const bool selectable = ActionLabel && ActionLabel->text() == "Select";
  if (!selectable) {
    const int cost = price(Browsed);
    // Armed only when the balance covers the price. Eef ignores an answer without it, so a skin
    // beyond the player's balance is not sold.
    if (profile.getInt(currencyOf(cost).key, 0) >= cost) PurchaseGuard = kArmed;
    setActive(ConfirmDialog, true);
  } else {
    selectBrowsed();
  }
}

void Ship::Eef(int answer) {
  if (!armed()) return;
  setActive(ConfirmDialog, false);
  // Another answer closes the dialog and disarms without charging.
  if (answer == kConfirm) {
    engine::Settings& profile = world().settings();
    const int cost = price(Browsed);
    const Currency currency = currencyOf(cost);
    // Worked out ahead for the label: 120 Shards less 100 shows "20 Shards" while the settings
    // still hold 120 for Ae to read.
    const int left = saturated(std::int64_t{profile.getInt(currency.key, 0)} - cost);
    if (ProfileMenu) {
      setText(currency.checkCode == Menu::kTokensCheck ? ProfileMenu->TokensText : ProfileMenu->ShardsText,
              std::to_string(left) + currency.suffix);
      // Started before the price is taken, so it remembers the balance before the purchase.
      ProfileMenu->startRoutine("Ae", currency.checkCode);
    }
    profile.setInt(currency.key, saturated(std::int64_t{profile.getInt(currency.key, 0)} - cost));
    setInteractable(ActionButton, false);
    setText(ActionLabel, "Selected");
    // Owned skins form one string of numbers, each behind a bar: buying 2 and then 13 gives
    // "|2|13", the form that Abc searches.
    profile.setString(keys::kOwnedSkins, profile.getString(keys::kOwnedSkins) + "|" + std::to_string(Browsed));
    profile.setInt(keys::kSkin, Browsed);
    dressMenuModel(Browsed);
  }
  // Disarming frees Abc and Sap again and makes a repeated answer do nothing.
  PurchaseGuard = 0;
}

// Menu calls this at its start. For skin 0, which also stands in for an invalid stored value, the
// model keeps the materials it already has.
void Ship::ApplySelectedSkin() {
  const int skin = selectedSkin();
  if (skin != 0) dressMenuModel(skin);
}

const engine::MethodTable* Ship::methods() const {
  static const engine::MethodTable table = engine::MethodTable()
                                               .add("Shop1", &Ship::Shop1)
                                               .add("Shop0", &Ship::Shop0)
                                               .add("Back", &Ship::Back)
                                               .add("Abc", &Ship::Abc)
                                               .add("Sap", &Ship::Sap)
                                               .add("Eef", &Ship::Eef);
  return &table;
}

}  // namespace game
