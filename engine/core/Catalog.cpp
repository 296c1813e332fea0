/*
 * Keeps scene and template builders by key and returns null from a lookup when the key was not
 * added.
 */
#include "engine/core/Catalog.h"

namespace engine {

void Catalog::addScene(int buildIndex, std::string name, SceneBuilder build) {
  // Adding a build index again replaces its earlier scene; templates do the same by name.
  scenes_[buildIndex] = SceneDef{std::move(name), std::move(build)};
}

void Catalog::addTemplate(std::string name, TemplateBuilder build) { templates_[std::move(name)] = std::move(build); }

const SceneDef* Catalog::scene(int buildIndex) const {
  auto it = scenes_.find(buildIndex);
  return it == scenes_.end() ? nullptr : &it->second;
}

const TemplateBuilder* Catalog::findTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

}  // namespace engine
