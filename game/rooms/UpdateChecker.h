#pragma once
// Tells the player when a newer build has been published: compares a remote build number with
// this build's and shows the update panel; the panel's control fetches the download link and
// opens it in the system browser.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace engine {
class GameObject;
class MethodTable;
}  // namespace engine

namespace game {

// This build's number; the embedded text server publishes the same.
inline constexpr int kBuildNumber = 1;

class UpdateChecker : public engine::Component {
 public:
  std::string BuildNumberAddress = "https://updates.bleedout.invalid/build-number.txt";
  std::string DownloadAddress = "https://updates.bleedout.invalid/download-link.txt";
  int LocalBuildNumber = kBuildNumber;
  engine::Ref<engine::GameObject> UpdatePanel;

  // The update checker of the current world, set when it starts; null before.
  static UpdateChecker* Instance() { return instance_->get(); }

  void onStart() override;
  void DownloadUpdate();
  engine::Routine BuildNumberRoutine();
  engine::Routine DownloadLinkRoutine();

  const engine::MethodTable* methods() const override;

 private:
  static inline engine::PerWorld<engine::Ref<UpdateChecker>> instance_;
};

// A signed 32-bit decimal number with an optional sign and white space around it; nothing for
// any other text.
std::optional<int> parseBuildNumber(std::string_view text);

}  // namespace game
