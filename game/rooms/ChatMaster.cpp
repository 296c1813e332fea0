/*
 * Turns messages into chat lines and keeps their number bounded. SendMessage and SendNotice add no
 * line themselves: they call GetMessage on the clients through the server, and the sender's own
 * line comes back the same way. GetMessage picks colour and sound by kind, addLine builds the
 * line, and a scroll to the bottom follows at the end of the frame. ShowDisconnected and ShowAlert
 * add a line on this client only.
 */
#include "game/rooms/ChatMaster.h"

#include "engine/core/Methods.h"
#include "engine/media/ui/Graphic.h"
#include "engine/net/NetworkClient.h"
#include "game/rooms/ChatText.h"

namespace game {

using engine::net::CallTarget;

const engine::MethodTable* ChatMaster::methods() const {
  static const engine::MethodTable table = [] {
    engine::MethodTable t;
    // The one entry marked kRemote, since it is the one method called through View.
    t.add("GetMessage", &ChatMaster::GetMessage, engine::kRemote);
    t.add("SendMessage", &ChatMaster::SendMessage);
    t.add("ShowDisconnected", &ChatMaster::ShowDisconnected);
    t.add("SendNotice", &ChatMaster::SendNotice);
    t.add("ShowAlert", &ChatMaster::ShowAlert);
    t.addRoutine("ScrollToBottom", &ChatMaster::ScrollToBottom);
    return t;
  }();
  return &table;
}

// A chat created later in the same world takes the place of the earlier one.
void ChatMaster::onCreate() { *instance_ = this; }

std::string ChatMaster::ownNickname() const { return engine::net::NetworkClient::attach(world()).nickname(); }

void ChatMaster::playOneShot(const std::shared_ptr<const engine::AudioClip>& clip) {
  if (Source) Source->playOneShot(clip);
}

engine::GameObject* ChatMaster::addLine(const std::string& text, const engine::Color* color) {
  if (!LineTemplate || !Content) return nullptr;
  engine::GameObject& line = world().instantiate(*LineTemplate, Content.get());
  // Placed by the template's local pose under the list, not by its place in the world.
  line.transform().setLocalPosition(LineTemplate->transform().localPosition());
  line.transform().setLocalRotation(LineTemplate->transform().localRotation());
  line.setActive(true);
  if (auto* label = line.getComponentInChildren<engine::Text>(true)) {
    // Cleaned here because local and remote lines both pass this point. A null color leaves the
    // template's own.
    label->setText(cleanLine(text));
    if (color) label->color = *color;
  }
  lines_.emplace_back(line);
  // A peer must not grow this client's chat without bound.
  while (lines_.size() > kMaxLines) {
    // The object may already be gone; its entry is removed all the same, so the loop still ends.
    if (engine::GameObject* old = lines_.front().get()) world().destroy(*old);
    lines_.pop_front();
  }
  return &line;
}

void ChatMaster::startScroll() { startRoutine("ScrollToBottom", ScrollToBottom()); }

engine::Routine ChatMaster::ScrollToBottom() {
  // Lets the frame that added the line finish before the view moves to 0, the bottom.
  co_await engine::wait::endOfFrame();
  if (ScrollView) ScrollView->setVerticalNormalizedPosition(0);
}

void ChatMaster::GetMessage(std::string text, int kind) {
  if (kind == 1) playOneShot(NoticeClip);
  if (kind == 0)
    addLine(text, nullptr);
  else if (kind == 1)
    addLine(text, &kNoticeColor);
  else {
    addLine(text, &kAlertColor);
    playOneShot(AlertClip);
  }
  startScroll();
}

void ChatMaster::SendMessage() {
  if (!MessageInput) return;
  const std::string t = MessageInput->text();
  // A refused message stays in the input field, where the player can change it.
  if (checkMessage(t, LastText) != SendCheck::Send) return;
  // Short messages leave LastText alone: "hello there", "ok", "hello there" still has its third
  // message refused as a repeat.
  if (utf16Length(t) > kRepeatCheckLength) LastText = t;
  if (View) View->rpc("GetMessage", CallTarget::AllViaServer, ownNickname() + " : " + t, 0);
  MessageInput->setText("");
}

void ChatMaster::ShowDisconnected(std::string name) {
  playOneShot(DisconnectClip);
  addLine(name + " disconnected", &kNoticeColor);
  startScroll();
}

void ChatMaster::SendNotice(std::string text) {
  // Name and text are joined without a separator, so the text must bring its own leading space.
  if (View) View->rpc("GetMessage", CallTarget::AllViaServer, ownNickname() + text, 1);
}

void ChatMaster::ShowAlert(std::string text) {
  playOneShot(AlertClip);
  addLine(text, &kAlertColor);
}

}  // namespace game
