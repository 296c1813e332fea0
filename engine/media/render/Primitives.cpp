#include "engine/media/render/Primitives.h"

#include "engine/core/World.h"
#include "engine/media/render/Renderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {
const std::size_t kMaterialSlot = World::allocateSlot();

struct DefaultMaterial {
  std::shared_ptr<Material> material = std::make_shared<Material>("Default-Material");
};
}  // namespace

const char* primitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Plane: return "Plane";
  }
  return "Cube";
}

std::shared_ptr<Mesh> primitiveMesh(PrimitiveType type) {
  // Meshes are immutable once made, so every world shares one of each.
  static const std::shared_ptr<Mesh> meshes[] = {
      std::make_shared<Mesh>(Mesh{"Cube", {1, 1, 1}}),
      std::make_shared<Mesh>(Mesh{"Sphere", {1, 1, 1}}),
      std::make_shared<Mesh>(Mesh{"Capsule", {1, 2, 1}}),
      std::make_shared<Mesh>(Mesh{"Plane", {10, 0, 10}}),
  };
  return meshes[static_cast<int>(type)];
}

std::shared_ptr<Material> defaultMaterial(World& world) { return world.slot<DefaultMaterial>(kMaterialSlot).material; }

namespace {
// Colliders of the shape's own size (a plane is a flat box).
void addCollider(GameObject& object, PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: object.addComponent<BoxCollider>(Vec3{1, 1, 1}); return;
    case PrimitiveType::Sphere: object.addComponent<SphereCollider>(0.5f); return;
    case PrimitiveType::Capsule: object.addComponent<CapsuleCollider>(0.5f, 2.0f); return;
    case PrimitiveType::Plane: object.addComponent<BoxCollider>(Vec3{10, 0, 10}); return;
  }
}
}  // namespace

GameObject& createPrimitive(World& world, PrimitiveType type) {
  // One batch, so that the object's hooks run once it has all its parts.
  world.beginBatch();
  GameObject& object = world.createObject(primitiveName(type));
  auto& renderer = object.addComponent<Renderer>();
  renderer.setMesh(primitiveMesh(type));
  renderer.setSharedMaterial(defaultMaterial(world));
  addCollider(object, type);
  world.endBatch();
  return object;
}

}  // namespace engine
