#pragma once
// Primitive shapes built in code: an object with a renderer of the shape and a collider of the
// same shape.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/media/render/Material.h"
#include "engine/media/render/Mesh.h"

namespace engine {

// Cube 1 x 1 x 1; sphere of diameter 1; capsule 1 wide and 2 high along Y; plane 10 x 10 in
// X and Z, facing up. All centred on the object.
enum class PrimitiveType { Cube, Sphere, Capsule, Plane };

const char* primitiveName(PrimitiveType type);
std::shared_ptr<Mesh> primitiveMesh(PrimitiveType type);

// The material primitives start with, one per world.
std::shared_ptr<Material> defaultMaterial(World& world);

// A new root object named after the shape, with its renderer and its collider (box, sphere,
// capsule; a plane has a flat box); creation hooks run as for any new object.
GameObject& createPrimitive(World& world, PrimitiveType type);

}  // namespace engine
