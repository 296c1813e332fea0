#pragma once
// The profile part of the menu scene: the profile view with the rewards offer, the shop with its
// skin shop and second sub-shop, the menu's player model, an item chooser, a link, a rotating
// prop and the debug tools, on the canvas "Canvas" that the profile's wipe removes.

namespace engine {
class World;
}

namespace game {

// Names of the scene's objects that code and tests look up.
inline constexpr const char* kProfileViewName = "ProfileView";
inline constexpr const char* kShopButtonName = "ShopButton";
inline constexpr const char* kCollectButtonName = "CollectButton";
inline constexpr const char* kShopViewName = "ShopView";
inline constexpr const char* kDebugPanelName = "DebugPanel";

void buildMenuProfile(engine::World& world);

}  // namespace game
