#pragma once
// The scenes and templates a game is made of, shared by every world of a process.
//
// Builders create objects with the world's ordinary calls; constructors give the code defaults,
// the builder sets scene values and references, and no hook runs until all of it is built.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class World;

using SceneBuilder = std::function<void(World&)>;
using TemplateBuilder = std::function<GameObject&(World&)>;

struct SceneDef {
  std::string name;
  SceneBuilder build;
};

class Catalog {
 public:
  void addScene(int buildIndex, std::string name, SceneBuilder build);
  void addTemplate(std::string name, TemplateBuilder build);

  const SceneDef* scene(int buildIndex) const;
  const TemplateBuilder* findTemplate(std::string_view name) const;

 private:
  std::map<int, SceneDef> scenes_;
  std::map<std::string, TemplateBuilder, std::less<>> templates_;
};

}  // namespace engine
