#include "engine/media/particles/ParticleSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/EnabledList.h"
#include "engine/media/particles/ParticleCollisionQuery.h"

namespace engine {

namespace {
const EnabledList<ParticleSystem> systems;

constexpr Vec3 kGravity{0, -9.81f, 0};
// A particle that bounces is put this far off the surface, so that it does not hit it again
// from inside in the next step.
constexpr float kSurfaceOffset = 1e-3f;
constexpr int kMaxCyclesPerStep = 64;
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Systems draw from their own sequences so that effects never shift the game's random numbers.
std::uint64_t nextSeed() {
  static std::atomic<std::uint64_t> counter{0x5eed};
  return counter.fetch_add(0x9e3779b97f4a7c15ull);
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

ParticleSystem::Runtime::Runtime() : random(nextSeed()) {}

void ParticleSystem::play() {
  if (!run_.playing) {
    run_.cycleTime = 0;
    run_.emitDebt = 0;
  }
  run_.playing = true;
}

void ParticleSystem::stop(bool clearParticles) {
  run_.playing = false;
  if (clearParticles) run_.particles.clear();
}

void ParticleSystem::emitOne() {
  if (static_cast<int>(run_.particles.size()) >= std::max(0, maxParticles)) return;
  // A direction within the cone: a random tilt from the axis, then a random turn around it.
  float tilt = std::clamp(finiteOr(coneAngle, 0), 0.0f, 180.0f) * run_.random.value();
  float turn = run_.random.range(0.0f, 360.0f);
  Vec3 local{std::sin(tilt * kDegToRad) * std::cos(turn * kDegToRad), std::sin(tilt * kDegToRad) * std::sin(turn * kDegToRad),
             std::cos(tilt * kDegToRad)};
  Particle p;
  p.position = transform().position();
  p.velocity = transform().rotation() * local * finiteOr(startSpeed, 0);
  p.lifetime = std::max(0.0f, finiteOr(startLifetime, 0));
  p.size = startSize;
  p.color = startColor;
  run_.particles.push_back(p);
}

void ParticleSystem::emit(int count) {
  // Only as many as the cap has room for: a huge count costs no more than a full system.
  const int room = std::max(0, maxParticles) - particleCount();
  for (int i = 0; i < std::min(count, room); ++i) emitOne();
}

void ParticleSystem::simulate(float dt, ParticleCollisionQuery* query) {
  run_.events.clear();
  if (!(dt > 0) || !std::isfinite(dt)) return;

  // Move and age what is alive first, so that new particles start at the emitter this step.
  const Vec3 gravity = kGravity * finiteOr(gravityModifier, 0);
  for (std::size_t i = 0; i < run_.particles.size();) {
    Particle& p = run_.particles[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      run_.particles[i] = run_.particles.back();
      run_.particles.pop_back();
      continue;
    }
    p.velocity += gravity * dt;
    Vec3 next = p.position + p.velocity * dt;
    if (collisions && query) {
      if (auto hit = query->firstHit(p.position, next, collidesWith)) {
        run_.events.push_back({hit->point, hit->normal, p.velocity, Ref<GameObject>(hit->object)});
        p.age += std::clamp(finiteOr(lifetimeLoss, 1), 0.0f, 1.0f) * p.lifetime;
        if (p.age >= p.lifetime) {
          run_.particles[i] = run_.particles.back();
          run_.particles.pop_back();
          continue;
        }
        p.velocity = reflect(p.velocity, hit->normal) * std::max(0.0f, finiteOr(bounce, 0));
        next = hit->point + hit->normal * kSurfaceOffset;
      }
    }
    p.position = next;
    ++i;
  }

  if (run_.playing) {
    const float length = std::max(finiteOr(duration, 0), 1e-3f);
    const float from = run_.cycleTime;
    const float to = run_.cycleTime + dt;
    // Bursts whose time falls in [from, to), cycle by cycle; a long step in a short looping
    // cycle replays a bounded number of cycles.
    const int cycles = loop ? static_cast<int>(std::min<double>(to / length, kMaxCyclesPerStep)) : 0;
    for (int k = 0; k <= cycles; ++k)
      for (const Burst& b : bursts) {
        float t = static_cast<float>(k) * length + std::clamp(b.time, 0.0f, length);
        if (t >= from && t < to) emit(b.count);
      }
    run_.emitDebt += std::max(0.0f, finiteOr(rateOverTime, 0)) * std::min(dt, loop ? dt : std::max(0.0f, length - run_.cycleTime));
    // The tolerance keeps rounding in the summed frame times from losing a particle. What is
    // due may exceed any count (a huge rate); the cap takes what fits.
    const double due = std::floor(static_cast<double>(run_.emitDebt) + 1e-4);
    run_.emitDebt -= static_cast<float>(due);
    emit(static_cast<int>(std::min(due, static_cast<double>(std::max(0, maxParticles)))));
    run_.cycleTime = loop ? std::fmod(to, length) : std::min(to, length);
    if (!loop && run_.cycleTime >= length && run_.particles.empty()) run_.playing = false;
  }

  if (!run_.events.empty() && sendCollisionMessages) notifyCollisions();
}

void ParticleSystem::notifyCollisions() {
  // Once per object hit, in the order of the first hit on it; the hooks read the events.
  std::vector<Ref<GameObject>> others;
  for (const auto& e : run_.events)
    if (e.other && std::find(others.begin(), others.end(), e.other) == others.end()) others.push_back(e.other);
  Ref<GameObject> self(gameObject());
  for (auto& other : others) {
    if (!self || !other) continue;
    std::vector<Ref<Component>> receivers;
    for (auto& c : self->components()) receivers.emplace_back(c.get());
    for (auto& c : receivers)
      if (c && other && c->isActiveAndEnabled()) c->onParticleCollision(*other);
  }
}

int ParticleSystem::getCollisionEvents(const GameObject& other, std::vector<ParticleCollisionEvent>& out) const {
  out.clear();
  for (const auto& e : run_.events)
    if (e.other.get() == &other) out.push_back(e);
  return static_cast<int>(out.size());
}

void ParticleSystem::onEnable() {
  systems.add(*this);
  if (playOnAwake && !run_.awoken) play();
  run_.awoken = true;
}

void ParticleSystem::onDisable() { systems.remove(*this); }

std::vector<ParticleSystem*> ParticleSystem::enabledSystems(World& world) { return systems.of(world); }
void ParticleSystem::enabledSystems(World& world, std::vector<ParticleSystem*>& out) { systems.of(world, out); }

}  // namespace engine
