#pragma once
// Draws a world's rendering state and UI toolkit with OpenGL 3.3 as they stand each frame:
// meshes lit by one directional light with ambient, line renderers, particles as quads facing
// the camera, world texts, then the UI canvases in the toolkit's order with masks clipping.
// Needs the window's GL context current on the calling thread.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec.h"
#include "engine/media/render/RenderSystem.h"
#include "engine/media/window/FontAtlas.h"

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class Texture;
class Transform;
class World;

class GlRenderBackend : public RenderBackend {
 public:
  // `contextAlive` reads false once the window has closed its context: from then on nothing is
  // drawn and nothing is released (the context took its objects with it).
  GlRenderBackend(World& world, std::shared_ptr<const bool> contextAlive);
  ~GlRenderBackend() override;
  GlRenderBackend(const GlRenderBackend&) = delete;
  GlRenderBackend& operator=(const GlRenderBackend&) = delete;

  void draw(const FrameView& frame) override;

  Color skyColor{0.55f, 0.7f, 0.88f, 1};
  // Where the light travels, and how much of a colour shows in full shade.
  Vec3 lightDirection = normalized(Vec3{0.35f, -1.0f, 0.45f});
  float ambient = 0.45f;

  int frames() const { return frames_; }
  int lastDrawCalls() const { return drawCalls_; }
  bool fontLoaded() const { return font_.loaded(); }

 private:
  struct MeshBuffers {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
  };
  struct Vertex {
    float x, y, z, u, v;
    std::uint8_t r, g, b, a;
  };
  struct Clip {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Clip&) const = default;
  };
  struct Batch {
    unsigned texture;
    Clip clip;
    int first, count;
  };
  struct CachedTexture {
    std::weak_ptr<const Texture> owner;
    unsigned id = 0;
    std::uint64_t version = 0;
  };

  void setUp();
  MeshBuffers makeMesh(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices);
  const MeshBuffers& meshFor(const std::string& name) const;
  unsigned textureFor(const std::shared_ptr<Texture>& texture);

  // `only`: draws just the renderers under that object.
  void drawScene(const FrameView& frame, const Mat4& viewProj, const Transform* only, bool transparent);
  void buildEffects(const FrameView& frame, Vec3 eye, Vec3 right, Vec3 up);
  void drawUi();
  void drawCanvas(Canvas& canvas);
  void addText(const Graphic& g, const Mat4& toScreen, const Clip& clip, float x, float y, float w, float h);

  void quad(unsigned texture, const Clip& clip, const Vec3 corners[4], float u0, float v0, float u1, float v1,
            Color color);
  void flush(const Mat4& viewProj);

  World& world_;
  std::shared_ptr<const bool> contextAlive_;
  FontAtlas font_;
  unsigned litProgram_ = 0, flatProgram_ = 0;
  int litViewProj_ = -1, litModel_ = -1, litNormal_ = -1, litColor_ = -1, litLight_ = -1, litAmbient_ = -1;
  int flatViewProj_ = -1;
  MeshBuffers cube_, sphere_, capsule_, plane_;
  unsigned flatVao_ = 0, flatVbo_ = 0;
  std::size_t flatCapacity_ = 0;
  unsigned white_ = 0, fontTexture_ = 0;
  std::unordered_map<const Texture*, CachedTexture> textures_;

  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<FontAtlas::Quad> glyphs_;
  std::vector<float> lineWidths_;
  std::vector<Canvas*> canvases_;
  std::vector<GameObject*> objects_;
  std::vector<class ParticleSystem*> particleSystems_;
  int frames_ = 0;
  int drawCalls_ = 0;
};

}  // namespace engine
