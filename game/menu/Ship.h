#pragma once
// The menu's shop: a top level with two sub-shops. The skin shop shows the 16 skins on a preview
// model with their prices, sells them for Tokens or Shards behind a confirmation dialog, selects
// the skin to wear ("sk") and dresses the menu's player model in it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Material;
class MethodTable;
class Renderer;
class Text;
}  // namespace engine

namespace game {

class Menu;

class Ship : public engine::Component {
 public:
  static constexpr int kSkins = 16;
  // Prices below 100 are Tokens, 100 and more Shards; skins 0 and 1 are free.
  static constexpr std::array<int, kSkins> kPriceTable = {0,    0,    100,  500,  500,  500, 750, 850,
                                                           1000, 1000, 1250, 1500, 1500, 20,  25,  30};
  static constexpr int kTokenPriceLimit = 100;
  static constexpr int kConfirm = 5;  // the dialog's answer that buys
  static constexpr std::int32_t kArmed = 0x5a17;

  engine::Ref<engine::GameObject> ReplacedView;
  engine::Ref<engine::GameObject> SkinView;
  std::vector<engine::Ref<engine::GameObject>> ShopEntries;
  engine::Ref<engine::GameObject> OtherShopPanel;
  engine::Ref<engine::GameObject> SkinShopPanel;
  engine::Ref<engine::GameObject> PreviousMenu;
  std::vector<std::shared_ptr<engine::Material>> SkinMaterials;
  std::vector<engine::Ref<engine::Renderer>> PreviewRenderers;
  std::vector<engine::Ref<engine::Renderer>> MenuModelRenderers;
  engine::Ref<engine::Text> SkinLabel;
  engine::Ref<engine::Text> ActionLabel;
  engine::Ref<engine::Button> ActionButton;
  engine::Ref<engine::Button> PreviousButton;
  engine::Ref<engine::Button> NextButton;
  std::vector<int> Prices;
  int SubShop = 0;
  int Browsed = 0;
  engine::Ref<engine::GameObject> ConfirmDialog;
  engine::Ref<Menu> ProfileMenu;
  std::int32_t PurchaseGuard = 0;

  void onEnable() override;
  void onDisable() override;

  void Shop1();
  void Shop0();
  void Back();
  void Abc(int step);
  void Sap();
  void Eef(int answer);
  void PreviewSkin(int skin);
  void ApplySelectedSkin();

  // The stored "sk", or 0 when it names no skin of the shop.
  int selectedSkin() const;

  const engine::MethodTable* methods() const override;

 private:
  bool armed() const { return PurchaseGuard == kArmed; }
  bool inTable(int skin) const;
  int price(int skin) const;
  void selectBrowsed();
  void dressMenuModel(int skin);
};

}  // namespace game
