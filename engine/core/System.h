#pragma once
// An engine service attached to a world (physics, network, media, input): it fills the phases
// of the frame that belong to it. Game code never sees these directly.

#include "engine/core/FrameOrder.h"

namespace engine {

class World;

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // Its place among the world's systems in every phase of the frame.
  virtual SystemOrder order() const { return SystemOrder::Other; }
  virtual void inputPoll(World&) {}
  virtual void physicsStep(World&, float /*dt*/) {}  // inside each fixed step
  virtual void networkPump(World&) {}
  virtual void animate(World&, float /*dt*/) {}
  virtual void particles(World&, float /*dt*/) {}
  virtual void networkSend(World&) {}
  virtual void render(World&) {}
  // Right before the world tears its objects down, and when a scene is unloaded.
  virtual void shutdown(World&) {}
};

}  // namespace engine
