#pragma once
// The chat of a room: a scrolling list of lines fed by the players' messages and by system
// lines. Lines arrive through the remote call "GetMessage"(text, kind); kind 0 is a chat line
// in the line template's colour, 1 a yellow notice with a sound, anything else a red alert.

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/media/audio/AudioClip.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkView.h"

namespace engine {
class MethodTable;
}

namespace game {

class ChatMaster : public engine::net::NetworkBehaviour {
 public:
  static constexpr engine::Color kNoticeColor{1, 0.92156863f, 0.015686275f, 1};
  static constexpr engine::Color kAlertColor{1, 0, 0, 1};
  // Older lines than the newest this many are removed.
  static constexpr std::size_t kMaxLines = 100;

  // The chat of the current world's scene; null when there is none.
  static ChatMaster* Instance() { return instance_->get(); }

  engine::Ref<engine::Transform> Content;      // parent of the lines
  engine::Ref<engine::GameObject> LineTemplate;  // copied for every line; carries a text label
  engine::Ref<engine::InputField> MessageInput;
  engine::Ref<engine::net::NetworkView> View;
  engine::Ref<engine::AudioSource> Source;
  std::shared_ptr<const engine::AudioClip> NoticeClip;
  std::shared_ptr<const engine::AudioClip> DisconnectClip;
  std::shared_ptr<const engine::AudioClip> AlertClip;
  engine::Ref<engine::ScrollView> ScrollView;

  void onCreate() override;

  // Adds a line; remote-callable, and called directly for a player entering.
  void GetMessage(std::string text, int kind);
  // Sends the typed message to every client, the sender included, through the server.
  void SendMessage();
  void ShowDisconnected(std::string name);
  void SendNotice(std::string text);
  void ShowAlert(std::string text);
  engine::Routine ScrollToBottom();

  // The lines shown, oldest first.
  const std::deque<engine::Ref<engine::GameObject>>& lines() const { return lines_; }

  const engine::MethodTable* methods() const override;

 private:
  // A copy of the line template under Content with the text; null without a template.
  engine::GameObject* addLine(const std::string& text, const engine::Color* color);
  void playOneShot(const std::shared_ptr<const engine::AudioClip>& clip);
  void startScroll();
  std::string ownNickname() const;

  std::optional<std::string> LastText;
  std::deque<engine::Ref<engine::GameObject>> lines_;

  static inline engine::PerWorld<engine::Ref<ChatMaster>> instance_;
};

}  // namespace game
