/*
 * Fits a client world with its engine services: input, UI, physics and the network client through
 * their own accessors, the remaining systems by type when the world has none yet. A repeated call
 * keeps those systems and rewrites the client settings.
 */
#include "game/scenes/GameWorld.h"

#include "engine/core/World.h"
#include "engine/http/HttpClient.h"
#include "engine/media/anim/AnimationSystem.h"
#include "engine/media/audio/AudioSystem.h"
#include "engine/media/input/Input.h"
#include "engine/media/particles/ParticleService.h"
#include "engine/media/render/RenderSystem.h"
#include "engine/media/ui/Canvas.h"
#include "engine/net/NetworkClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/scenes/EmbeddedServer.h"

namespace game {

namespace {
// Looks T up before adding it, so a world that already has the system keeps that instance and its
// state.
template <class T>
void addOnce(engine::World& world) {
  if (!world.system<T>()) world.addSystem<T>();
}
}  // namespace

void attachServices(engine::World& world, const ServiceOptions& options) {
  engine::Input::of(world);
  engine::UiSystem::of(world);
  engine::PhysicsWorld::of(world);
  engine::net::ClientSettings& net = engine::net::NetworkClient::attach(world).settings();
  net.serverAddress = options.serverAddress;
  net.localService = embeddedServerAddress;
  addOnce<engine::AnimationSystem>(world);
  addOnce<engine::ParticleService>(world);
  addOnce<engine::AudioSystem>(world);
  addOnce<engine::RenderSystem>(world);
  engine::http::HttpClient::of(world);
}

}  // namespace game
