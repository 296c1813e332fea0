/*
 * Answers ownership questions and forwards remote calls for a view by asking the world's
 * NetworkClient, and enters and removes the view there as it is created and destroyed; each method
 * copes with a world that has no client.
 */
#include "engine/net/NetworkView.h"

#include "engine/core/World.h"
#include "engine/net/NetworkClient.h"

namespace engine::net {

namespace {
NetworkClient* clientOf(const Component& c) { return c.world().system<NetworkClient>(); }
}  // namespace

// False on each client for a scene view, and false for an instantiated view while there is no
// local player.
bool NetworkView::isMine() const {
  if (owner_ == 0) return false;
  NetworkClient* c = clientOf(*this);
  const Player* local = c ? c->localPlayer() : nullptr;
  return local && local->actorId == owner_;
}

const Player* NetworkView::owner() const {
  NetworkClient* c = clientOf(*this);
  const Room* room = c ? c->currentRoom() : nullptr;
  return room && owner_ != 0 ? room->player(owner_) : nullptr;
}

bool NetworkView::call(std::string_view method, CallTarget target, std::vector<Value> args) {
  NetworkClient* c = clientOf(*this);
  return c && c->call(*this, method, target, std::move(args));
}

void NetworkView::onCreate() {
  // Scene views come with their ids; instantiated ones are registered when they get theirs.
  if (NetworkClient* c = clientOf(*this); c && viewId_ > 0 && owner_ == 0) c->registerView(*this);
}

void NetworkView::onDestroy() {
  if (NetworkClient* c = clientOf(*this)) c->unregisterView(*this);
}

}  // namespace engine::net
