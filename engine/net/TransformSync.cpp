#include "engine/net/TransformSync.h"

#include <bit>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine::net {

namespace {
constexpr std::size_t kSize = 7 * 4;

void put(std::vector<std::uint8_t>& out, float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
float get(std::span<const std::uint8_t> in, std::size_t i) {
  std::uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(in[i * 4 + static_cast<std::size_t>(k)]) << (8 * k);
  return std::bit_cast<float>(u);
}
}  // namespace

void TransformSync::writeSync(std::vector<std::uint8_t>& out) {
  const Vec3 p = transform().position();
  const Quat q = transform().rotation();
  for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) put(out, v);
}

void TransformSync::readSync(std::span<const std::uint8_t> data, double now) {
  if (data.size() != kSize) return;
  float f[7];
  for (std::size_t i = 0; i < 7; ++i) {
    f[i] = get(data, i);
    if (!std::isfinite(f[i]) || std::fabs(f[i]) > 1e7f) return;
  }
  states_.push_back({now, {f[0], f[1], f[2]}, normalized(Quat{f[3], f[4], f[5], f[6]})});
  while (states_.size() > 32) states_.pop_front();
}

void TransformSync::applySync(double now) {
  if (states_.empty()) return;
  const double at = now - interpolationDelay;
  // Drop states that both neighbours of `at` have passed.
  while (states_.size() > 2 && states_[1].time <= at) states_.pop_front();
  const State& a = states_.front();
  if (states_.size() == 1 || at <= a.time) {
    transform().setPositionAndRotation(a.position, a.rotation);
    return;
  }
  const State& b = states_[1];
  const double span = b.time - a.time;
  const float t = span > 1e-9 ? static_cast<float>(std::min(1.0, (at - a.time) / span)) : 1.0f;
  transform().setPositionAndRotation(lerp(a.position, b.position, t), slerp(a.rotation, b.rotation, t));
}

}  // namespace engine::net
