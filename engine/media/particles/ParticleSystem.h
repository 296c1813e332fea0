#pragma once
// A small particle simulation on its object: emission over time and in bursts, gravity,
// lifetime, and collisions with the world that are reported per object hit.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace engine {

class ParticleCollisionQuery;

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color = Color::white();
};

struct ParticleCollisionEvent {
  Vec3 intersection;
  Vec3 normal;
  Vec3 velocity;  // of the particle as it hit
  Ref<GameObject> other;
};

class ParticleSystem : public Component {
 public:
  struct Burst {
    float time = 0;  // seconds into each cycle
    int count = 0;
  };


  // Emission. Particles leave the object's position within a cone around its forward axis.
  float duration = 5;  // one cycle, in seconds
  bool loop = true;
  bool playOnAwake = true;
  float rateOverTime = 10;  // particles per second
  std::vector<Burst> bursts;
  int maxParticles = 1000;
  float coneAngle = 25;  // degrees from the axis; 0 emits along it
  float startSpeed = 5;
  float startLifetime = 5;
  float startSize = 1;
  Color startColor = Color::white();
  float gravityModifier = 0;  // times the world's gravity of 9.81 down

  // Collisions with the world, when on.
  bool collisions = false;
  std::uint32_t collidesWith = 0xFFFFFFFFu;  // layer mask
  float bounce = 0;          // share of the speed kept when a particle bounces
  float lifetimeLoss = 1;    // share of its lifetime a hit costs; 1 removes it
  // Whether collisions are reported to the components of this object.
  bool sendCollisionMessages = true;

  void play();
  // Stops emitting; with clear, the particles alive go too.
  void stop(bool clear = false);
  void clear() { run_.particles.clear(); }
  // Emits this many particles now, whether or not the system plays.
  void emit(int count);
  // Emitting, or still showing particles of a cycle that ended by itself.
  bool isPlaying() const { return run_.playing; }
  int particleCount() const { return static_cast<int>(run_.particles.size()); }
  const std::vector<Particle>& particles() const { return run_.particles; }
  float time() const { return run_.cycleTime; }

  // The collision events of the last step against that object: fills `out` (cleared first) and
  // returns how many there are.
  int getCollisionEvents(const GameObject& other, std::vector<ParticleCollisionEvent>& out) const;

  // One step of the particles phase; `query` may be null (no world to collide with).
  void simulate(float dt, ParticleCollisionQuery* query);
  void setRandomSeed(std::uint64_t seed) { run_.random.seed(seed); }

  void onEnable() override;
  void onDisable() override;

  static std::vector<ParticleSystem*> enabledSystems(World& world);
  static void enabledSystems(World& world, std::vector<ParticleSystem*>& out);

 private:
  void emitOne();
  void notifyCollisions();

  // What a system is doing now. A copy of a system takes the settings above and starts afresh
  // here, as a new system would, with a random sequence of its own.
  struct Runtime {
    Runtime();
    Runtime(const Runtime&) : Runtime() {}
    Runtime& operator=(const Runtime&) = delete;
    Random random;
    std::vector<Particle> particles;
    std::vector<ParticleCollisionEvent> events;
    bool playing = false;
    bool awoken = false;
    float cycleTime = 0;
    float emitDebt = 0;
  };
  Runtime run_;
};

}  // namespace engine
