#include "engine/net/AnimatorSync.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/media/anim/Animator.h"

namespace engine::net {

namespace {

// Layout: one byte with the number of parameters of the controller, then per parameter in
// controller order: a bool or trigger as one byte (triggers always 0), a float or integer as
// four bytes, little-endian.
constexpr std::size_t kMaxParameters = 60;
// The animator holds integers as floats, exactly only up to this magnitude; a larger one would
// read back as another number, or as none an int can hold.
constexpr std::int32_t kMaxExactInteger = 1 << 24;

void put32(std::vector<std::uint8_t>& out, std::uint32_t u) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(in[at + k]) << (8 * k);
  return u;
}
std::size_t sizeOf(AnimatorParameterType type) {
  return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int ? 4 : 1;
}

}  // namespace

Animator* AnimatorSync::animator() const {
  Animator* a = gameObject().getComponent<Animator>();
  return a && a->controller() && a->controller()->parameters.size() <= kMaxParameters ? a : nullptr;
}

void AnimatorSync::writeSync(std::vector<std::uint8_t>& out) {
  Animator* a = animator();
  if (!a) return;
  const auto& params = a->controller()->parameters;
  out.push_back(static_cast<std::uint8_t>(params.size()));
  for (const AnimatorParameter& p : params) {
    switch (p.type) {
      case AnimatorParameterType::Bool: out.push_back(a->getBool(p.name) ? 1 : 0); break;
      case AnimatorParameterType::Trigger: out.push_back(0); break;
      case AnimatorParameterType::Float: put32(out, std::bit_cast<std::uint32_t>(a->getFloat(p.name))); break;
      case AnimatorParameterType::Int: put32(out, static_cast<std::uint32_t>(a->getInteger(p.name))); break;
    }
  }
}

void AnimatorSync::readSync(std::span<const std::uint8_t> data, double) {
  Animator* a = animator();
  if (!a || data.empty()) return;
  const auto& params = a->controller()->parameters;
  if (data[0] != params.size()) return;
  std::size_t expected = 1;
  for (const AnimatorParameter& p : params) expected += sizeOf(p.type);
  if (data.size() != expected) return;
  // Check everything before changing anything, so a bad state leaves the animator as it was.
  std::size_t at = 1;
  for (const AnimatorParameter& p : params) {
    if (p.type == AnimatorParameterType::Float && !std::isfinite(std::bit_cast<float>(get32(data, at)))) return;
    if (p.type == AnimatorParameterType::Int) {
      const auto v = static_cast<std::int32_t>(get32(data, at));
      if (v > kMaxExactInteger || v < -kMaxExactInteger) return;
    }
    if ((p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger) && data[at] > 1) return;
    at += sizeOf(p.type);
  }
  at = 1;
  for (const AnimatorParameter& p : params) {
    switch (p.type) {
      case AnimatorParameterType::Bool: a->setBool(p.name, data[at] != 0); break;
      case AnimatorParameterType::Trigger: break;
      case AnimatorParameterType::Float: a->setFloat(p.name, std::bit_cast<float>(get32(data, at))); break;
      case AnimatorParameterType::Int: a->setInteger(p.name, static_cast<int>(get32(data, at))); break;
    }
    at += sizeOf(p.type);
  }
}

}  // namespace engine::net
