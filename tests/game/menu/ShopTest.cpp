// The menu's skin shop, played through its buttons: browsing with labels and prices, buying with
// Tokens and with Shards behind the confirmation dialog, selecting, and closing the shop.

#include <string>

#include "engine/media/render/Material.h"
#include "engine/media/render/Renderer.h"
#include "game/common/ProfileKeys.h"
#include "game/menu/Menu.h"
#include "game/menu/Ship.h"
#include "game/scenes/MenuProfile.h"
#include "tests/game/menu/MenuFixture.h"

namespace game::test {
namespace {

// Taps the skin shop's named buttons in a loaded menu scene, then checks the labels, the stored
// profile values and the materials on the two models. Profile values are written before the load
// when a test needs the shop to start from them; openSkinShop and browseTo then bring the shop to
// the wanted skin. A press of the action button either selects at once or opens the confirmation
// dialog, where PurchaseGuard decides whether a confirm buys. Changing the profile with the shop
// already open is done on purpose, to make the shop's last reading stale.
class Shop : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    profile().setString(keys::kNickname, "Alice");
    profile().setString(keys::kPlayerId, "id");
    profile().setInt(keys::kLevel, 1);
  }
  // Looks the component up on each call, so the result stays right after another load. front()
  // needs at least one Ship, so load a scene first.
  Ship& shop() { return *world.findAll<Ship>(true).front(); }
  // A failed ASSERT leaves just this helper; the calling test carries on with the shop unopened.
  void openSkinShop() {
    tap(kShopButtonName);
    ASSERT_TRUE(shown(kShopViewName));
    tap("SkinShopEntry");
    ASSERT_TRUE(shown("SkinShopPanel"));
  }
  // At most one of the loops has work to do: from 0 to 2 the first taps Next twice and the second
  // is skipped. A disabled arrow ends the loop, so a target outside the range fails the assertion
  // instead of looping on. Each tap has to move Browsed, so call this with no dialog open.
  void browseTo(int skin) {
    while (shop().Browsed < skin && button("NextSkinButton").interactable) tap("NextSkinButton");
    while (shop().Browsed > skin && button("PreviousSkinButton").interactable) tap("PreviousSkinButton");
    ASSERT_EQ(shop().Browsed, skin);
  }
  std::string label() { return text("SkinLabel").text(); }
  std::string action() { return shop().ActionLabel->text(); }
  bool actionable() { return button("SkinActionButton").interactable; }
  std::string wornByMenuModel() { return object("MenuModelBody").getComponent<engine::Renderer>()->sharedMaterial()->name(); }
  std::string wornByPreview() { return object("SkinPreviewBody").getComponent<engine::Renderer>()->sharedMaterial()->name(); }
};

TEST_F(Shop, EverySkinShowsItsNameAndPriceInItsCurrency) {
  load(kMenuScene);
  openSkinShop();
  EXPECT_TRUE(shown("SkinPreview")) << "the preview model";
  EXPECT_FALSE(shown("SkinShopEntry")) << "the top level is hidden while a sub-shop is open";
  EXPECT_FALSE(button("PreviousSkinButton").interactable);
  EXPECT_EQ(shop().Prices.size(), 16u);
  // The index is the skin's number, so the order must match the shop's price and material lists.
  const char* want[16] = {"Default -  Free",     "Skin1 -  Free",       "Skin2 - 100 Shards",  "Skin3 - 500 Shards",
                          "Skin4 - 500 Shards",  "Skin5 - 500 Shards",  "Skin6 - 750 Shards",  "Skin7 - 850 Shards",
                          "Skin8 - 1000 Shards", "Skin9 - 1000 Shards", "Skin10 - 1250 Shards", "Skin11 - 1500 Shards",
                          "Skin12 - 1500 Shards", "Skin13 - 20 Tokens",  "Skin14 - 25 Tokens",  "Skin15 - 30 Tokens"};
  for (int skin = 0; skin < 16; ++skin) {
    SCOPED_TRACE(skin);
    browseTo(skin);
    EXPECT_EQ(label(), want[skin]);
    // The preview wears the browsed skin although nothing has been selected.
    EXPECT_EQ(wornByPreview(), shop().SkinMaterials[static_cast<std::size_t>(skin)]->name());
  }
  EXPECT_FALSE(button("NextSkinButton").interactable) << "the last skin";
  EXPECT_TRUE(button("PreviousSkinButton").interactable);
}

TEST_F(Shop, TheActionReadsSelectedSelectBuyOrNotEnoughMoney) {
  struct Case {
    const char* what;
    int skin, shards, tokens;
    const char* owned;
    const char* action;
    bool actionable;
  };
  // Skin 2 costs 100 Shards and skin 15 costs 30 Tokens, so 99 and 29 are one short; the 1000
  // Shards in the Token case show that one currency does not stand in for the other. The owned
  // list is text with a bar before each number: "|12" does not contain "|2", so skin 2 stays
  // unowned.
  const Case cases[] = {
      {"the selected skin", 0, 0, 0, "", "Selected", false},
      {"a free skin", 1, 0, 0, "", "Select", true},
      {"Shards that cover it", 2, 100, 0, "", "Buy", true},
      {"one Shard short", 2, 99, 0, "", "Not enough money", false},
      {"Tokens that cover it", 13, 0, 20, "", "Buy", true},
      {"one Token short", 15, 1000, 29, "", "Not enough money", false},
      {"an owned skin", 3, 0, 0, "|3", "Select", true},
      {"owning 12 is not owning 2", 2, 0, 0, "|12", "Not enough money", false},
      {"owning 12 does own 1 by the substring test", 1, 0, 0, "|12", "Select", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile().setInt(keys::kShards, c.shards);
    profile().setInt(keys::kTokens, c.tokens);
    profile().setString(keys::kOwnedSkins, c.owned);
    // With 0 stored as the selected skin in every case, "Selected" can be right for skin 0 alone.
    profile().setInt(keys::kSkin, 0);
    load(kMenuScene);
    openSkinShop();
    // Stepping to a neighbour and back makes the action come from a browse step, even for skin 0,
    // where the shop opens. Skin 15 has no right neighbour, so it goes by way of 14.
    browseTo(c.skin + 1 < 16 ? c.skin + 1 : c.skin - 1);
    browseTo(c.skin);
    EXPECT_EQ(action(), c.action);
    EXPECT_EQ(actionable(), c.actionable);
  }
}

TEST_F(Shop, BuyingWithShardsOrTokensTakesThePriceSelectsAndDressesTheModel) {
  struct Case {
    int skin;
    const char* key;
    int balance;
    const char* balanceText;
  };
  // Skin 2 takes all 100 Shards and leaves 0; skin 14 costs 25, so 40 Tokens become 15.
  const Case cases[] = {{2, "shard", 100, "0 Shards"}, {14, "token", 40, "15 Tokens"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skin);
    // Without the wipe the skin bought in the first case would still be selected in the second. It
    // also removes what SetUp stored, so the nickname and player id are written again.
    profile().deleteAll();
    profile().setString(keys::kNickname, "Alice");
    profile().setString(keys::kPlayerId, "id");
    profile().setInt(c.key, c.balance);
    // Starting with one owned skin shows that a purchase appends: "|1" becomes "|1|2", not "|2".
    profile().setString(keys::kOwnedSkins, "|1");
    load(kMenuScene);
    openSkinShop();
    browseTo(c.skin);
    ASSERT_EQ(action(), "Buy");
    tap("SkinActionButton");
    ASSERT_TRUE(shown("ConfirmDialog"));
    // Pressing Buy with enough money arms the guard, and the confirm sets it back to 0, so one
    // press allows one purchase.
    EXPECT_EQ(shop().PurchaseGuard, Ship::kArmed);
    tap("ConfirmButton");
    EXPECT_FALSE(shown("ConfirmDialog"));
    EXPECT_EQ(shop().PurchaseGuard, 0);
    const int price = Ship::kPriceTable[static_cast<std::size_t>(c.skin)];
    EXPECT_EQ(profile().getInt(c.key), c.balance - price);
    const Menu& menu = *shop().ProfileMenu;
    // Wrapping one side in std::string compares the characters; two plain pointers would be
    // compared by address.
    EXPECT_EQ((c.key == std::string("shard") ? menu.ShardsText : menu.TokensText)->text(), c.balanceText);
    EXPECT_EQ(profile().getString(keys::kOwnedSkins), "|1|" + std::to_string(c.skin));
    EXPECT_EQ(profile().getInt(keys::kSkin), c.skin);
    EXPECT_EQ(action(), "Selected");
    EXPECT_FALSE(actionable());
    // The first Back leaves the skin shop, the second the whole shop, which brings back the menu's
    // own model.
    tap("ShopBackButton");
    tap("ShopBackButton");
    EXPECT_EQ(wornByMenuModel(), "Skin" + std::to_string(c.skin));
    // The balance check passes: the purchase changed the balance.
    seconds(1);
    EXPECT_EQ(world.activeScene(), kMenuScene);
    EXPECT_EQ(profile().getInt(c.key), c.balance - price);
  }
}

TEST_F(Shop, OnlyAnArmedGuardLetsTheDialogBuyAndBrowsingWaitsForIt) {
  profile().setInt(keys::kShards, 100);
  load(kMenuScene);
  openSkinShop();
  browseTo(2);
  tap("SkinActionButton");
  ASSERT_TRUE(shown("ConfirmDialog"));
  // The dialog covers the arrows; browsing by code waits for the answer too.
  tap("NextSkinButton");
  shop().Abc(1);
  EXPECT_EQ(shop().Browsed, 2);
  tap("CancelButton");
  EXPECT_FALSE(shown("ConfirmDialog"));
  EXPECT_EQ(shop().PurchaseGuard, 0);
  EXPECT_EQ(profile().getInt(keys::kShards), 100) << "cancelled";
  // The next press checks the balance again: with too little the dialog opens unarmed and its
  // buttons do nothing.
  profile().setInt(keys::kShards, 50);
  // The balance dropped without a browse step, so the button still takes the press it allowed at
  // 100 Shards.
  tap("SkinActionButton");
  ASSERT_TRUE(shown("ConfirmDialog"));
  EXPECT_EQ(shop().PurchaseGuard, 0);
  tap("ConfirmButton");
  EXPECT_TRUE(shown("ConfirmDialog")) << "a confirm while nothing is armed is ignored";
  EXPECT_EQ(profile().getInt(keys::kShards), 50);
  EXPECT_EQ(profile().getString(keys::kOwnedSkins), "");
  // Closing the shop disarms and hides the dialog.
  shop().PurchaseGuard = Ship::kArmed;
  // The guard was armed by hand because the short balance had left it at 0; otherwise the check
  // below would pass even if closing did nothing to it.
  shop().Back();
  shop().Back();
  EXPECT_EQ(shop().PurchaseGuard, 0);
  EXPECT_FALSE(shown("ConfirmDialog"));
}

TEST_F(Shop, SelectingAFreeOrOwnedSkinNeedsNoPurchase) {
  profile().setString(keys::kOwnedSkins, "|3");
  load(kMenuScene);
  openSkinShop();
  browseTo(1);
  tap("SkinActionButton");
  EXPECT_EQ(profile().getInt(keys::kSkin), 1);
  EXPECT_EQ(action(), "Selected");
  EXPECT_FALSE(shown("ConfirmDialog"));
  browseTo(3);
  // Skin 3 costs 500 Shards and none are stored, so only the owned list can make it selectable.
  EXPECT_EQ(action(), "Select");
  tap("SkinActionButton");
  EXPECT_EQ(profile().getInt(keys::kSkin), 3);
  // Selecting changes the chosen skin and leaves the owned list as it was.
  EXPECT_EQ(profile().getString(keys::kOwnedSkins), "|3");
  browseTo(0);
  tap("SkinActionButton");
  EXPECT_EQ(profile().getInt(keys::kSkin), 0);
}

TEST_F(Shop, BackClosesTheSubShopThenTheShopAndTheSkinShopReopensWhereItWasLeft) {
  load(kMenuScene);
  EXPECT_TRUE(shown("MenuModel"));
  openSkinShop();
  EXPECT_FALSE(shown("MenuModel")) << "the preview replaces the menu's model";
  EXPECT_FALSE(shown(kProfileViewName));
  browseTo(4);
  tap("ShopBackButton");
  EXPECT_TRUE(shown("SkinShopEntry"));
  EXPECT_TRUE(shown("OtherShopEntry"));
  EXPECT_FALSE(shown("SkinShopPanel"));
  tap("ShopBackButton");
  EXPECT_FALSE(shown(kShopViewName));
  EXPECT_FALSE(shown("SkinPreview"));
  EXPECT_TRUE(shown("MenuModel"));
  EXPECT_TRUE(shown(kProfileViewName));
  openSkinShop();
  // No skin was selected on the way, so 4 comes from the earlier browsing and not from the
  // profile.
  EXPECT_EQ(shop().Browsed, 4);
  EXPECT_EQ(label(), "Skin4 - 500 Shards");

  // The second sub-shop only opens and closes.
  tap("ShopBackButton");
  tap("OtherShopEntry");
  EXPECT_TRUE(shown("OtherShopPanel"));
  EXPECT_FALSE(shown("SkinPreview"));
  EXPECT_EQ(shop().SubShop, 1);
  tap("ShopBackButton");
  EXPECT_FALSE(shown("OtherShopPanel"));
  EXPECT_EQ(shop().SubShop, 0);
}

TEST_F(Shop, TheSelectedSkinDressesTheMenuModelAndOneOutsideTheShopReadsAsTheOwnLook) {
  struct Case {
    int sk;
    const char* worn;
    int browsed;
  };
  // Valid numbers run from 0 to 15. 16 is the first one past the end, and it falls back to skin 0
  // just as -1 and 1000 do.
  const Case cases[] = {{0, "Default", 0}, {5, "Skin5", 5}, {15, "Skin15", 15}, {16, "Default", 0},
                        {-1, "Default", 0}, {1000, "Default", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sk);
    profile().setInt(keys::kSkin, c.sk);
    load(kMenuScene);
    EXPECT_EQ(wornByMenuModel(), c.worn);
    openSkinShop();
    EXPECT_EQ(shop().Browsed, c.browsed);
    // Each arrow is off only at its own end, so the fallback to 0 also turns Previous off.
    EXPECT_EQ(button("PreviousSkinButton").interactable, c.browsed != 0);
    EXPECT_EQ(button("NextSkinButton").interactable, c.browsed != 15);
  }
  // A shop with fewer materials than prices treats a stored skin beyond them as the own look.
  profile().setInt(keys::kSkin, 12);
  load(kMenuScene);
  Ship& s = shop();
  // Skin 12 was valid while loading; with 10 materials only 0 to 9 remain, so it now reads as 0.
  // The skin has to be applied again because the load worked with the full list.
  s.SkinMaterials.resize(10);
  s.ApplySelectedSkin();
  EXPECT_EQ(s.selectedSkin(), 0);
  openSkinShop();
  EXPECT_EQ(s.Browsed, 0);
}

}  // namespace
}  // namespace game::test
