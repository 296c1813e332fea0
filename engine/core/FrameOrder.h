#pragma once
// The frame of a world, written down in one place: its phases in the order World::step runs
// them, the per-frame hooks of components, and the order of the world's systems in each phase.
//
//  1. a scene load asked for earlier (old objects go, the new scene is built, creation and
//     enable hooks, then the scene-loaded notification)
//  2. Phase::InputPoll
//  3. start hooks of components that have not started
//  4. fixed steps, each: Hook::FixedUpdate, routines waiting for the fixed step,
//     Phase::PhysicsStep (with contact and trigger notifications)
//  5. Phase::NetworkPump
//  6. Hook::Update; routines waiting for a frame, for seconds or for a request; repeating calls
//  7. Phase::Animate, then Phase::Particles
//  8. Hook::LateUpdate
//  9. Phase::NetworkSend
// 10. Phase::Render; routines waiting for the end of the frame
// 11. deferred destruction
//
// Within a phase the systems run in SystemOrder, whatever order they were attached in, so the
// order does not hang on which system happened to be used first.

#include <cstdint>

namespace engine {

// Per-frame hooks of components: a component class that overrides one joins its list.
enum class Hook : std::uint8_t { Update, LateUpdate, FixedUpdate };
inline constexpr int kHookCount = 3;

// The world's systems in the order they run within each phase.
enum class SystemOrder : std::uint8_t {
  Input,
  Ui,         // pointer picks read the input of this frame; drawn before the scene's renderers
  Physics,
  Network,    // callbacks and remote calls before HTTP answers in the pump
  Animation,
  Particles,
  Audio,
  Rendering,
  Http,
  Other,      // systems of tests and tools, after the engine's own
};

}  // namespace engine
