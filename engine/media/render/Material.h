#pragma once
// A material: a name, a colour and a main texture. Renderers share one or own a copy.

#include <memory>
#include <string>
#include <utility>

#include "engine/math/Color.h"
#include "engine/media/render/Texture.h"

namespace engine {

class Material {
 public:
  Material() = default;
  explicit Material(std::string name, Color color = Color::white(), std::shared_ptr<Texture> mainTexture = {})
      : name_(std::move(name)), color_(color), mainTexture_(std::move(mainTexture)) {}

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  // Textures are shared assets: a copied material points at the same texture.
  const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
  void setMainTexture(std::shared_ptr<Texture> t) { mainTexture_ = std::move(t); }

 private:
  std::string name_;
  Color color_ = Color::white();
  std::shared_ptr<Texture> mainTexture_;
};

}  // namespace engine
