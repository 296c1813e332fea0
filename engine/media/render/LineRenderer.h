#pragma once
// A polyline through a list of points, with a width and a colour at each end.

#include <span>
#include <vector>

#include "engine/media/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Negative counts read as 0; new points start at the origin.
  void setPositionCount(int count) { positions_.resize(count < 0 ? 0 : static_cast<std::size_t>(count)); }
  // An index outside the list is ignored (false), as is a point with a NaN or infinite part.
  bool setPosition(int index, Vec3 p) {
    if (index < 0 || index >= positionCount() || !isFinite(p)) return false;
    positions_[static_cast<std::size_t>(index)] = p;
    return true;
  }
  Vec3 position(int index) const {
    return index < 0 || index >= positionCount() ? Vec3{} : positions_[static_cast<std::size_t>(index)];
  }
  void setPositions(std::span<const Vec3> points) { positions_.assign(points.begin(), points.end()); }
  const std::vector<Vec3>& positions() const { return positions_; }

  // Points are in world space, or in the object's local space when this is off.
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::white();
  Color endColor = Color::white();

 private:
  std::vector<Vec3> positions_;
};

}  // namespace engine
