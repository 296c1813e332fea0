/*
 * Provides one inline operator<< per math type, so a value can be streamed straight into any
 * std::ostream. Vectors print as a bare tuple, while quaternions and colours carry a type name in
 * front.
 */
#pragma once
// Stream output for the math types, for test failure messages and debug text.
#include <ostream>

#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace engine {

inline std::ostream& operator<<(std::ostream& os, Vec2 v) {
  return os << '(' << v.x << ", " << v.y << ')';
}
inline std::ostream& operator<<(std::ostream& os, Vec3 v) {
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
inline std::ostream& operator<<(std::ostream& os, Vec4 v) {
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}
inline std::ostream& operator<<(std::ostream& os, Quat q) {
  return os << "Quat(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

inline std::ostream& operator<<(std::ostream& os, Color c) {
  return os << "Color(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}
inline std::ostream& operator<<(std::ostream& os, Color32 c) {
  // int{} makes each channel print as a number; an 8-bit channel would otherwise be streamed as a
  // character.
  return os << "Color32(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a}
            << ')';
}

}  // namespace engine
