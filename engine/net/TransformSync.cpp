#include "engine/net/TransformSync.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine::net {

namespace {
// Position and rotation as floats, then the owner's clock as a double.
constexpr std::size_t kFloats = 7;
constexpr std::size_t kSize = kFloats * 4 + 8;
// How fast the clock offset follows a delay that has grown for good (share per state).
constexpr double kOffsetFollow = 0.05;

void put(std::vector<std::uint8_t>& out, float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void putClock(std::vector<std::uint8_t>& out, double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
double getClock(std::span<const std::uint8_t> in) {
  std::uint64_t u = 0;
  for (int k = 0; k < 8; ++k) u |= static_cast<std::uint64_t>(in[kFloats * 4 + static_cast<std::size_t>(k)]) << (8 * k);
  return std::bit_cast<double>(u);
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
  putClock(out, world().time().unscaledTime);
}

void TransformSync::readSync(std::span<const std::uint8_t> data, double now) {
  if (data.size() != kSize) return;
  float f[kFloats];
  for (std::size_t i = 0; i < kFloats; ++i) {
    f[i] = get(data, i);
    if (!std::isfinite(f[i]) || std::fabs(f[i]) > 1e7f) return;
  }
  const double sentAt = getClock(data);
  if (!std::isfinite(sentAt)) return;
  // A repeated or older state is of no use.
  if (!states_.empty() && sentAt <= states_.back().sentAt) return;
  // The least delayed arrival sets the offset between the clocks; a delay that stays longer is
  // followed slowly. States never come closer together than they were sent, so a burst of
  // held-up states plays out over the time it took to send them.
  const double offset = now - sentAt;
  if (states_.empty() || offset < clockOffset_)
    clockOffset_ = offset;
  else
    clockOffset_ += (offset - clockOffset_) * kOffsetFollow;
  double time = sentAt + clockOffset_;
  if (!states_.empty()) time = std::max(time, states_.back().time + (sentAt - states_.back().sentAt));
  states_.push_back({time, sentAt, {f[0], f[1], f[2]}, normalized(Quat{f[3], f[4], f[5], f[6]})});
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
