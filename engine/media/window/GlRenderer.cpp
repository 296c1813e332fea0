/*
 * Draws a frame with OpenGL: lit meshes for each camera, then lines, particles and world texts,
 * and last the UI canvases. Meshes are drawn directly, one call per renderer, while flat shapes go
 * through quad() into a shared vertex list that flush() uploads and draws with a single
 * view-projection matrix. That list therefore has to be flushed before the matrix changes, which
 * happens at the end of each camera and each canvas. GL objects are made in the constructor, so a
 * context must be current by then; draw() and the destructor first check the shared contextAlive_
 * flag. Text layout reuses glyphs_ and lineWidths_, so their contents last only until the next
 * text.
 */
#include "engine/media/window/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quat.h"
#include "engine/media/particles/ParticleSystem.h"
#include "engine/media/render/Camera.h"
#include "engine/media/render/LineRenderer.h"
#include "engine/media/render/Mesh.h"
#include "engine/media/render/Renderer.h"
#include "engine/media/render/Texture.h"
#include "engine/media/render/WorldText.h"
#include "engine/media/ui/Canvas.h"
#include "engine/media/ui/Graphic.h"
#include "engine/media/ui/InputField.h"
#include "engine/media/ui/RectTransform.h"
#include "engine/media/ui/ScrollView.h"
#include "engine/media/ui/Slider.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// A world text's font pixel is this many world units per unit of character size; a text of
// font size 0 is drawn at this size.
constexpr float kWorldTextUnitsPerPixel = 0.1f;
constexpr int kWorldTextDefaultSize = 64;

// The attribute locations have to match the pointers set in makeMesh(). Normals use a matrix of
// their own, since uModel would tilt them off the surface under uneven scale.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormal;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vNormal = uNormal * aNormal;
  vUv = aUv;
  gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
})";

// uLight points the way the light travels, hence the minus. With uAmbient 0.2 and a dot product of
// 0.5 the factor is 0.2 + 0.8 * 0.5 = 0.6; a surface turned away keeps just the ambient part.
// Alpha is left unlit, so light does not change transparency.
const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLight;
uniform float uAmbient;
out vec4 oColor;
void main() {
  vec3 n = normalize(vNormal);
  float lit = uAmbient + (1.0 - uAmbient) * max(dot(n, -uLight), 0.0);
  vec4 base = uColor * texture(uTexture, vUv);
  oColor = vec4(base.rgb * lit, base.a);
})";

// There is no model matrix: quad() receives corners already in world space, or in pixels for
// overlay canvases. The locations match the flatVao_ pointers in setUp().
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
})";

// One shader serves plain shapes, sprites and text: white_ leaves the vertex colour as it is, and
// the font texture reads as white with coverage in alpha.
const char* kFlatFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = vColor * texture(uTexture, vUv); })";

// A failed compile is logged and the shader id still returned, so link() then fails and logs its
// own message too.
unsigned compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[1024] = {};
    glGetShaderInfoLog(s, sizeof text, nullptr, text);
    log::error(std::string("shader: ") + text);
  }
  return s;
}

unsigned link(const char* vertex, const char* fragment) {
  const GLuint p = glCreateProgram();
  const GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it once the program that holds it is
  // deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[1024] = {};
    glGetProgramInfoLog(p, sizeof text, nullptr, text);
    log::error(std::string("shader program: ") + text);
  }
  return p;
}

// Our space has x right, y up and z forward; GL's view space looks down -z.
Mat4 viewMatrix(Vec3 eye, Quat rotation) {
  // The inverse takes world points into the camera's own space, and the flip then negates z: a
  // point 5 units ahead goes from z = 5 to z = -5, as perspective() expects. The mirroring also
  // reverses triangle winding, which does not show because draw() turns face culling off.
  Mat4 flip = Mat4::identity();
  flip(2, 2) = -1;
  return flip * Mat4::trs(eye, rotation, Vec3::one()).inverse();
}

Mat4 perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
  // Dividing by 360 rather than 180 gives half the vertical angle in radians: 90 degrees yields
  // tan(45°) = 1, so f = 1.
  const float f = 1.0f / std::tan(fovDegrees * kPi / 360.0f);
  // These two clamps keep near above zero and far beyond near; equal planes would divide by zero
  // in the depth terms below.
  nearClip = std::max(nearClip, 1e-4f);
  farClip = std::max(farClip, nearClip * 1.001f);
  Mat4 m;
  m(0, 0) = f / aspect;
  m(1, 1) = f;
  m(2, 2) = (farClip + nearClip) / (nearClip - farClip);
  m(2, 3) = 2 * farClip * nearClip / (nearClip - farClip);
  // Makes the clip-space w the distance ahead of the camera, so the divide by w shrinks far
  // things. Depth then runs from -1 at the near plane to 1 at the far one.
  m(3, 2) = -1;
  return m;
}

// Maps pixels with the origin at the bottom left and y up to GL's -1..1 range. For w = 800, x = 0
// becomes -1, 400 becomes 0 and 800 becomes 1. Depth is still clipped, so z has to stay within
// -1..1.
Mat4 ortho(float w, float h) {
  Mat4 m = Mat4::identity();
  m(0, 0) = 2 / w;
  m(1, 1) = 2 / h;
  m(2, 2) = -1;
  m(0, 3) = -1;
  m(1, 3) = -1;
  return m;
}

// Position, normal and texture coordinate of each vertex.
struct MeshData {
  // Eight floats per vertex, the layout makeMesh() describes to GL; count() relies on the same
  // number.
  std::vector<float> v;
  std::vector<std::uint32_t> i;
  void vertex(Vec3 p, Vec3 n, float s, float t) { v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, s, t}); }
  std::uint32_t count() const { return static_cast<std::uint32_t>(v.size() / 8); }
};

// Each face has four vertices of its own, 24 in total, because a shared corner could hold only one
// normal and the edges would shade as if rounded.
MeshData cubeData() {
  MeshData m;
  const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    // a must not be parallel to n, or the cross product below would be zero; the top and bottom
    // faces therefore take x instead of y.
    const Vec3 a = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 b = cross(n, a);
    const std::uint32_t base = m.count();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& c : corners) m.vertex(n * 0.5f + a * (0.5f * c[0]) + b * (0.5f * c[1]), n, (c[0] + 1) / 2, (c[1] + 1) / 2);
    m.i.insert(m.i.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

// A sphere of radius 0.5; with `stretch`, its halves part by that much (a capsule).
MeshData roundData(float stretch) {
  MeshData m;
  constexpr int kStacks = 16, kSlices = 24;
  // This makes 18 rings, s = 0..17. Rings 8 and 9 both lie on the equator; with stretch 1 they sit
  // at y = 0.5 and -0.5, the band between them is the capsule's straight wall, and the whole is 2
  // units tall. With stretch 0 that band has no area.
  for (int s = 0; s <= kStacks + 1; ++s) {
    // Two rings at the equator, so that the halves can part.
    const int ring = s <= kStacks / 2 ? s : s - 1;
    const float phi = kPi * static_cast<float>(ring) / kStacks;
    const float shift = s <= kStacks / 2 ? stretch / 2 : -stretch / 2;
    // The first column is repeated at k = kSlices so that u can reach 1 there; sharing the vertex
    // would squeeze the whole texture backwards into the last slice.
    for (int k = 0; k <= kSlices; ++k) {
      const float theta = 2 * kPi * static_cast<float>(k) / kSlices;
      const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      m.vertex(n * 0.5f + Vec3{0, shift, 0}, n, static_cast<float>(k) / kSlices, 1 - static_cast<float>(s) / (kStacks + 1));
    }
  }
  for (int s = 0; s <= kStacks; ++s)
    for (int k = 0; k < kSlices; ++k) {
      // Each ring holds kSlices + 1 = 25 vertices, so b is the vertex directly below a on the next
      // ring: s = 1, k = 0 gives a = 25 and b = 50.
      const std::uint32_t a = static_cast<std::uint32_t>(s * (kSlices + 1) + k), b = a + kSlices + 1;
      m.i.insert(m.i.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

// A square of 10 by 10 units centred on the origin. Its one normal points up, so it is lit as a
// top surface from whichever side it is seen.
MeshData planeData() {
  MeshData m;
  const Vec3 up{0, 1, 0};
  m.vertex({-5, 0, -5}, up, 0, 0);
  m.vertex({5, 0, -5}, up, 1, 0);
  m.vertex({5, 0, 5}, up, 1, 1);
  m.vertex({-5, 0, 5}, up, 0, 1);
  m.i = {0, 1, 2, 0, 2, 3};
  return m;
}

Color32 bytes(Color c) { return toColor32(c); }

// The inverse transpose keeps normals perpendicular to a stretched surface: a scale of 2 along x
// becomes 0.5 along x for the normal. The result is not unit length, so the fragment shader
// normalises it.
Mat4 normalMatrix(const Mat4& model) { return model.inverse().transposed(); }

}  // namespace

GlRenderBackend::GlRenderBackend(World& world, std::shared_ptr<const bool> contextAlive)
    : world_(world), contextAlive_(std::move(contextAlive)) {
  setUp();
}

GlRenderBackend::~GlRenderBackend() {
  // Once the context is gone its objects are gone too, and GL calls would have nothing to act on.
  if (!*contextAlive_) return;
  for (MeshBuffers* m : {&cube_, &sphere_, &capsule_, &plane_}) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ibo);
  }
  glDeleteVertexArrays(1, &flatVao_);
  glDeleteBuffers(1, &flatVbo_);
  for (auto& [t, c] : textures_) glDeleteTextures(1, &c.id);
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &fontTexture_);
  glDeleteProgram(litProgram_);
  glDeleteProgram(flatProgram_);
}

// The vertex array remembers the attribute pointers and the index buffer, so drawScene() needs to
// bind only the vao. For that the index buffer has to be bound while the vao is.
GlRenderBackend::MeshBuffers GlRenderBackend::makeMesh(const std::vector<float>& vertices,
                                                       const std::vector<std::uint32_t>& indices) {
  MeshBuffers m;
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  // 32 bytes per vertex: position at byte 0, normal at 12, texture coordinate at 24.
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  m.indexCount = static_cast<int>(indices.size());
  // Unbinding here keeps later index buffer or attribute calls from changing this mesh.
  glBindVertexArray(0);
  return m;
}

void GlRenderBackend::setUp() {
  litProgram_ = link(kLitVertex, kLitFragment);
  litViewProj_ = glGetUniformLocation(litProgram_, "uViewProj");
  litModel_ = glGetUniformLocation(litProgram_, "uModel");
  litNormal_ = glGetUniformLocation(litProgram_, "uNormal");
  litColor_ = glGetUniformLocation(litProgram_, "uColor");
  litLight_ = glGetUniformLocation(litProgram_, "uLight");
  litAmbient_ = glGetUniformLocation(litProgram_, "uAmbient");
  flatProgram_ = link(kFlatVertex, kFlatFragment);
  flatViewProj_ = glGetUniformLocation(flatProgram_, "uViewProj");
  // A sampler uniform belongs to its program and keeps its value, so unit 0 is set once here.
  // glUniform acts on the program in use, hence glUseProgram first. Drawing code binds textures to
  // GL_TEXTURE0 to match.
  for (unsigned p : {litProgram_, flatProgram_}) {
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTexture"), 0);
  }

  const MeshData cube = cubeData(), sphere = roundData(0), capsule = roundData(1), plane = planeData();
  cube_ = makeMesh(cube.v, cube.i);
  sphere_ = makeMesh(sphere.v, sphere.i);
  capsule_ = makeMesh(capsule.v, capsule.i);
  plane_ = makeMesh(plane.v, plane.i);

  // Only the layout is recorded here; flush() gives the buffer its storage when there is something
  // to draw.
  glGenVertexArrays(1, &flatVao_);
  glBindVertexArray(flatVao_);
  glGenBuffers(1, &flatVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the colour bytes to 0..1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter needs mipmaps. This texture has none and would count as
  // incomplete without a filter set here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  const std::string path = FontAtlas::defaultFontPath();
  // A missing font is not fatal: a single texel takes the atlas's place, so fontTexture_ is a
  // complete texture either way.
  if (path.empty() || !font_.load(path)) log::warning("no TrueType font found: texts are not drawn");
  glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  // Coverage is one byte per texel with no padding between rows, while GL by default expects rows
  // aligned to four bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (font_.loaded())
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasWidth, FontAtlas::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.coverage().data());
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, white);
  // Coverage is the alpha of white text; the vertex colour tints it.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  // Glyphs are baked at one size and often drawn smaller, where mipmaps keep them smooth. They are
  // built from the level just uploaded, so this has to follow glTexImage2D.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Six vertices make a quad, so this holds 2730 quads before the list has to grow. flush() clears
  // the list but keeps its memory.
  vertices_.reserve(16384);
  batches_.reserve(256);
}

// A name not listed here gets the cube. drawScene() compares the returned address with cube_, so
// this has to return the member itself, not a copy.
const GlRenderBackend::MeshBuffers& GlRenderBackend::meshFor(const std::string& name) const {
  if (name == "Sphere") return sphere_;
  if (name == "Capsule") return capsule_;
  if (name == "Plane") return plane_;
  return cube_;
}

// Returns the GL texture for an engine texture, uploading when it is new or its version has
// changed. A cache hit binds nothing, so callers bind the returned id themselves.
unsigned GlRenderBackend::textureFor(const std::shared_ptr<Texture>& texture) {
  if (!texture) return white_;
  CachedTexture& c = textures_[texture.get()];
  // The key is a raw address, which a new texture may reuse after the old one died. The weak owner
  // tells them apart; without it the new texture could show the old pixels when the version
  // numbers agree.
  const bool same = !c.owner.expired() && c.owner.lock() == texture;
  if (same && c.version == texture->version() && c.id) return c.id;
  if (!c.id) glGenTextures(1, &c.id);
  glBindTexture(GL_TEXTURE_2D, c.id);
  // Uploaded once, and again only after the code has changed the pixels.
  std::vector<Color32> pixels;
  pixels.reserve(texture->pixelData().size());
  for (const Color& p : texture->pixelData()) pixels.push_back(bytes(p));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Edges hold: a small code-made texture does not bleed its far side into the near one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  c.owner = texture;
  // Recorded after the upload, so the next call with unchanged pixels takes the early return.
  c.version = texture->version();
  return c.id;
}

// Corners run around the quad, with (u0, v0) at p[0] and (u1, v1) at p[2]. The quad is only
// queued; it reaches the screen at the next flush().
void GlRenderBackend::quad(unsigned texture, const Clip& clip, const Vec3 p[4], float u0, float v0, float u1, float v1,
                           Color color) {
  const Color32 c = bytes(color);
  if (c.a == 0) return;
  // Only the last batch can be extended, because blending depends on draw order. Quads with
  // textures A, B, A make three batches; merging the two A's would move one across B.
  if (batches_.empty() || batches_.back().texture != texture || !(batches_.back().clip == clip))
    batches_.push_back({texture, clip, static_cast<int>(vertices_.size()), 0});
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  // The two triangles share the diagonal from corner 0 to corner 2. There is no index buffer, so
  // these corners are stored twice, which gives the six vertices counted below.
  for (int k : {0, 1, 2, 0, 2, 3})
    vertices_.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
  batches_.back().count += 6;
}

// Draws the queued quads in order with one matrix, then empties the queue. Depth state is left to
// the caller, whereas scissoring is set per batch.
void GlRenderBackend::flush(const Mat4& viewProj) {
  if (batches_.empty()) return;
  glUseProgram(flatProgram_);
  glUniformMatrix4fv(flatViewProj_, 1, GL_FALSE, viewProj.m);
  glBindVertexArray(flatVao_);
  glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
  const std::size_t bytesNeeded = vertices_.size() * sizeof(Vertex);
  // Growth at least doubles the buffer, so slowly rising frames do not reallocate each time: a
  // capacity of 1000 bytes becomes 2000 for a need of 1200, but 5000 for a need of 5000.
  if (bytesNeeded > flatCapacity_) {
    flatCapacity_ = std::max(bytesNeeded, flatCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytesNeeded), vertices_.data());
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : batches_) {
    if (b.clip.on) {
      glEnable(GL_SCISSOR_TEST);
      // Masks that do not overlap give a negative width or height. glScissor rejects those and
      // would keep the previous box; zero draws nothing, as wanted.
      glScissor(b.clip.x, b.clip.y, std::max(0, b.clip.w), std::max(0, b.clip.h));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++drawCalls_;
  }
  // glClear obeys the scissor box too, so one left on would limit the next clear to that box.
  glDisable(GL_SCISSOR_TEST);
  vertices_.clear();
  batches_.clear();
}

// Called twice per camera, for opaque and then for transparent meshes. When `only` is set,
// renderers outside that transform's subtree are skipped.
void GlRenderBackend::drawScene(const FrameView& frame, const Mat4& viewProj, const Transform* only, bool transparent) {
  glUseProgram(litProgram_);
  glUniformMatrix4fv(litViewProj_, 1, GL_FALSE, viewProj.m);
  // The shader does not normalise the direction, so a length other than 1 brightens or dims the
  // lit part.
  glUniform3f(litLight_, lightDirection.x, lightDirection.y, lightDirection.z);
  glUniform1f(litAmbient_, ambient);
  glActiveTexture(GL_TEXTURE0);
  for (const Renderer* r : frame.renderers) {
    // Lines have no mesh to draw here; buildEffects() turns them into quads.
    if (dynamic_cast<const LineRenderer*>(r) || !r->mesh()) continue;
    if (only && !r->transform().isChildOf(*only)) continue;
    const auto& material = r->sharedMaterial();
    const Color color = material ? material->color() : Color::white();
    // Each mesh belongs to exactly one of the two passes, split by its material's alpha alone;
    // transparency in the texture does not count.
    if ((color.a < 0.999f) != transparent) continue;
    const MeshBuffers& mesh = meshFor(r->mesh()->name);
    Mat4 model = r->transform().localToWorldMatrix();
    // A mesh that fell back to the cube is drawn as a box of its own size: size (2, 1, 4)
    // stretches the unit cube to 2 by 1 by 4. Multiplying on the right applies this before the
    // object's own rotation and scale.
    if (&mesh == &cube_ && r->mesh()->name != "Cube") model = model * Mat4::trs({}, Quat::identity(), r->mesh()->size);
    const Mat4 n = normalMatrix(model);
    // The upper 3x3 part, column by column as GL stores it. The translation is left out, since
    // normals are directions.
    const float n3[9] = {n(0, 0), n(1, 0), n(2, 0), n(0, 1), n(1, 1), n(2, 1), n(0, 2), n(1, 2), n(2, 2)};
    glUniformMatrix4fv(litModel_, 1, GL_FALSE, model.m);
    glUniformMatrix3fv(litNormal_, 1, GL_FALSE, n3);
    glUniform4f(litColor_, color.r, color.g, color.b, color.a);
    glBindTexture(GL_TEXTURE_2D, material ? textureFor(material->mainTexture()) : white_);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
}

// Queues quads for one camera; they face that camera's eye or axes, so they are rebuilt for each
// view. The caller flushes them with the same camera's matrix.
void GlRenderBackend::buildEffects(const FrameView& frame, Vec3 eye, Vec3 right, Vec3 up) {
  const Clip none;
  // Lines: a strip that faces the camera, its width and colour running from start to end.
  for (const Renderer* r : frame.renderers) {
    const auto* line = dynamic_cast<const LineRenderer*>(r);
    if (!line || line->positionCount() < 2) continue;
    const auto& pts = line->positions();
    // Four points make three segments, or four when looped; the index wrap in at() then joins the
    // last point to the first.
    const std::size_t n = pts.size(), segments = line->loop ? n : n - 1;
    const Mat4 toWorld = line->transform().localToWorldMatrix();
    auto at = [&](std::size_t i) { return line->useWorldSpace ? pts[i % n] : toWorld.multiplyPoint(pts[i % n]); };
    for (std::size_t s = 0; s < segments; ++s) {
      const float t0 = static_cast<float>(s) / static_cast<float>(segments);
      const float t1 = static_cast<float>(s + 1) / static_cast<float>(segments);
      const Vec3 a = at(s), b = at(s + 1);
      // Perpendicular both to the segment and to the line of sight, so the strip shows its full
      // width to the camera.
      Vec3 side = cross(b - a, eye - a);
      // The cross product vanishes for a zero-length segment or one pointing straight at the eye,
      // and has no direction to normalise.
      if (sqrLength(side) < 1e-12f) side = right;
      side = normalized(side);
      // Half the width, since the strip extends to both sides. Progress is counted in segments,
      // not length: from width 1 to 0 over two segments the half widths are 0.5, 0.25 and 0.
      const float w0 = (line->startWidth + (line->endWidth - line->startWidth) * t0) / 2;
      const float w1 = (line->startWidth + (line->endWidth - line->startWidth) * t1) / 2;
      const Color c0 = lerpUnclamped(line->startColor, line->endColor, t0);
      const Color c1 = lerpUnclamped(line->startColor, line->endColor, t1);
      const Vec3 corners[4] = {a - side * w0, b - side * w1, b + side * w1, a + side * w0};
      // One colour per quad keeps the batch simple; the segment's middle colour.
      quad(white_, none, corners, 0, 0, 1, 1, lerpUnclamped(c0, c1, 0.5f));
    }
  }
  // Particles: squares facing the camera.
  ParticleSystem::enabledSystems(world_, particleSystems_);
  for (ParticleSystem* ps : particleSystems_) {
    if (!ps->isActiveAndEnabled()) continue;
    for (const Particle& p : ps->particles()) {
      const float h = p.size / 2;
      const Vec3 corners[4] = {p.position - right * h - up * h, p.position + right * h - up * h,
                               p.position + right * h + up * h, p.position - right * h + up * h};
      quad(white_, none, corners, 0, 0, 1, 1, p.color);
    }
  }
  // World texts, in their object's plane.
  for (const WorldText* t : frame.texts) {
    if (t->text().empty()) continue;
    const float px = static_cast<float>(t->fontSize > 0 ? t->fontSize : kWorldTextDefaultSize);
    // A width of 0 means no wrapping, so lines break only where the text itself does.
    const float height = font_.layout(t->text(), px, 0, glyphs_, lineWidths_);
    float width = 0;
    for (float w : lineWidths_) width = std::max(width, w);
    // The anchor is read as a cell of a 3x3 grid, row by row. Value 5 gives column 1 and row 0.5:
    // the right edge, half way down. The division by 3 must stay an integer one.
    const int a = static_cast<int>(t->anchor);
    const float column = static_cast<float>(a % 3) / 2, row = static_cast<float>(a / 3) / 2;
    // With character size 1, a 64 pixel font comes out 6.4 world units tall.
    const float unit = t->characterSize * kWorldTextUnitsPerPixel;
    const Mat4 toWorld = t->transform().localToWorldMatrix();
    for (const FontAtlas::Quad& g : glyphs_) {
      // The width cancels out, leaving each line shifted by its own width times column. For a
      // block 100 wide and a line of 60 at column 0.5 this is -50 + 20 = -30, which centres the
      // line on the object.
      const float dx = -width * column + (width - lineWidths_[static_cast<std::size_t>(g.line)]) * column;
      // Glyph positions go down from the top of the first line, so row 0 hangs the block below the
      // origin and row 1 lifts it to stand on it.
      const float dy = height * row;
      auto p = [&](float x, float y) { return toWorld.multiplyPoint(Vec3{(x + dx) * unit, (y + dy) * unit, 0}); };
      const Vec3 corners[4] = {p(g.x0, g.y0), p(g.x1, g.y0), p(g.x1, g.y1), p(g.x0, g.y1)};
      quad(fontTexture_, none, corners, g.u0, g.v0, g.u1, g.v1, t->color);
    }
  }
}

void GlRenderBackend::draw(const FrameView& frame) {
  if (!*contextAlive_) return;
  ++frames_;
  drawCalls_ = 0;
  const Screen& s = screen(world_);
  // A window shrunk to nothing would otherwise give a zero height and a division by zero in the
  // aspect ratio.
  const int w = std::max(1, s.width), h = std::max(1, s.height);
  glViewport(0, 0, w, h);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  // glClear leaves the depth buffer alone while depth writes are off, so they are enabled first.
  glDepthMask(GL_TRUE);
  glClearColor(skyColor.r, skyColor.g, skyColor.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  bool first = true;
  for (const FrameView::View& view : frame.cameras) {
    const Camera& cam = *view.camera;
    // Each camera draws over the ones before it, with a depth of its own.
    if (!first) glClear(GL_DEPTH_BUFFER_BIT);
    first = false;
    const Vec3 eye = cam.transform().position();
    const Quat rot = cam.transform().rotation();
    const Mat4 viewProj = perspective(view.fieldOfView, static_cast<float>(w) / static_cast<float>(h), cam.nearClip,
                                      cam.farClip) *
                          viewMatrix(eye, rot);
    const Vec3 right = rot * Vec3::right(), up = rot * Vec3::up();
    // A camera inside another camera's object is its view-model camera: it draws only what hangs
    // under that camera (the arms, the held weapon), so that they never sink into a wall.
    const Transform* only = nullptr;
    // Climbs from the camera's parent and stops at the nearest ancestor that carries another
    // camera of this frame.
    for (const Transform* t = cam.transform().parent(); t && !only; t = t->parent())
      for (const FrameView::View& other : frame.cameras)
        if (other.camera != &cam && &other.camera->transform() == t) only = t;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    drawScene(frame, viewProj, only, false);
    // Transparent things are still tested against the opaque depth, so walls hide them, but they
    // write none and so cannot cut holes in what is blended after them.
    glDepthMask(GL_FALSE);
    drawScene(frame, viewProj, only, true);
    // A view-model camera skips these, or they would be drawn again over the scene, with the
    // walls' depth already cleared.
    if (!only) buildEffects(frame, eye, right, up);
    // Must come before the next camera, whose matrix would misplace these quads, and while depth
    // writes are still off.
    flush(viewProj);
    glDepthMask(GL_TRUE);
  }
  drawUi();
}

// ---- UI --------------------------------------------------------------------------------------

void GlRenderBackend::drawUi() {
  auto* ui = world_.system<UiSystem>();
  if (!ui) return;
  ui->canvasesInDrawOrder(canvases_);
  for (Canvas* c : canvases_) drawCanvas(*c);
}

// The rectangle is in the element's local space, and toScreen carries the glyphs out of it. The
// caller must already know that g is a Text, because the cast below does not check.
void GlRenderBackend::addText(const Graphic& g, const Mat4& toScreen, const Clip& clip, float x, float y, float w,
                              float h) {
  const auto& text = static_cast<const Text&>(g);
  const InputField* field = nullptr;
  // A text does not know its input field, so the parent's components are searched for a focused
  // one that names this text as its own.
  if (const Transform* parent = text.transform().parent())
    for (auto& c : parent->gameObject().components())
      if (auto* f = dynamic_cast<const InputField*>(c.get()); f && f->isFocused() && f->textComponent.get() == &text)
        field = f;
  const float size = static_cast<float>(std::max(1, text.fontSize));
  const float blockH = text.text().empty() ? font_.lineHeight(size) : font_.layout(text.text(), size, w, glyphs_, lineWidths_);
  // Empty text skips layout, so the scratch lists still hold the previous text. One line of width
  // 0 takes their place, which gives the caret of an empty field somewhere to stand.
  if (text.text().empty()) {
    glyphs_.clear();
    lineWidths_.assign(1, 0);
  }
  const int a = static_cast<int>(text.alignment);
  const float column = static_cast<float>(a % 3) / 2, row = static_cast<float>(a / 3) / 2;
  // With h = 100 and a block of 40, row 0 puts the top at y + 100, row 0.5 at y + 70 and row 1 at
  // y + 40, where the block rests on the bottom edge.
  const float top = y + h - (h - blockH) * row;
  // Lines are aligned one by one: a line of 80 in a width of 200 starts at x + 60 when centred.
  auto lineX = [&](int line) { return x + (w - lineWidths_[static_cast<std::size_t>(line)]) * column; };
  auto p = [&](float px, float py) { return toScreen.multiplyPoint(Vec3{px, py, 0}); };
  for (const FontAtlas::Quad& q : glyphs_) {
    const float ox = lineX(q.line);
    const Vec3 corners[4] = {p(ox + q.x0, top + q.y0), p(ox + q.x1, top + q.y0), p(ox + q.x1, top + q.y1),
                             p(ox + q.x0, top + q.y1)};
    quad(fontTexture_, clip, corners, q.u0, q.v0, q.u1, q.v1, text.color);
  }
  // The caret of a field being edited blinks after the last character.
  if (field && std::fmod(world_.time().unscaledTime, 1.0) < 0.5) {
    const int last = static_cast<int>(lineWidths_.size()) - 1;
    const float cx = lineX(last) + lineWidths_.back();
    const float lh = font_.lineHeight(size);
    // Lines go downwards, so the last line's top lies `last` line heights below the block's top.
    const float cy = top - static_cast<float>(last) * lh;
    const Vec3 corners[4] = {p(cx, cy - lh), p(cx + 2, cy - lh), p(cx + 2, cy), p(cx, cy)};
    quad(white_, clip, corners, 0, 0, 1, 1, text.color);
  }
}

void GlRenderBackend::drawCanvas(Canvas& canvas) {
  const Screen& s = screen(world_);
  Mat4 viewProj = ortho(static_cast<float>(std::max(1, s.width)), static_cast<float>(std::max(1, s.height)));
  const bool overlay = canvas.mode == CanvasMode::ScreenOverlay;
  // Other modes are placed in the world and seen through the canvas's camera, with the scene's
  // depth able to hide them. Without a camera the canvas is not drawn.
  if (!overlay) {
    const Camera* cam = canvas.camera();
    if (!cam) return;
    viewProj = perspective(cam->fieldOfView(), cam->aspect(), cam->nearClip, cam->farClip) *
               viewMatrix(cam->transform().position(), cam->transform().rotation());
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Elements of a canvas often share a plane; with no depth written, the order of the list alone
  // decides which lies on top.
  glDepthMask(GL_FALSE);
  canvasObjects(canvas, objects_);
  for (GameObject* o : objects_) {
    auto* rt = o->getComponent<RectTransform>();
    if (!rt) continue;
    // Masks and scroll views above the element clip it (on screen overlays).
    Clip clip;
    if (overlay) {
      // Starting at the parent means that a mask clips what is below it but not its own graphic.
      for (Transform* t = o->transform().parent(); t; t = t->parent()) {
        GameObject& a = t->gameObject();
        const auto* mask = a.getComponent<RectMask>();
        const auto* scroll = a.getComponent<ScrollView>();
        const bool clips = (mask && mask->isActiveAndEnabled()) || (scroll && scroll->isActiveAndEnabled());
        // A scroll view clips to its viewport when it has one, otherwise to its own rectangle, as
        // a mask does.
        const RectTransform* mr = scroll && scroll->viewport ? scroll->viewport.get() : a.getComponent<RectTransform>();
        if (clips && mr) {
          const UiRect r = mr->rect();
          const Mat4 m = mr->transform().localToWorldMatrix();
          const Vec3 lo = m.multiplyPoint({r.x, r.y, 0}), hi = m.multiplyPoint({r.x + r.width, r.y + r.height, 0});
          // Rounds outwards to whole pixels so that no partly covered edge is lost: 10.4 to 20.2
          // becomes 10 to 21.
          int x0 = static_cast<int>(std::floor(std::min(lo.x, hi.x))), y0 = static_cast<int>(std::floor(std::min(lo.y, hi.y)));
          int x1 = static_cast<int>(std::ceil(std::max(lo.x, hi.x))), y1 = static_cast<int>(std::ceil(std::max(lo.y, hi.y)));
          // Nested masks intersect: a box from 0 to 100 inside one from 60 to 140 leaves 60 to
          // 100. The result can turn negative, which flush() treats as empty.
          if (clip.on) {
            x0 = std::max(x0, clip.x);
            y0 = std::max(y0, clip.y);
            x1 = std::min(x1, clip.x + clip.w);
            y1 = std::min(y1, clip.y + clip.h);
          }
          clip = {true, x0, y0, x1 - x0, y1 - y0};
        }
        // Checked after the clipping above, so a mask on the canvas object itself still counts,
        // while anything further up does not.
        if (&a == &canvas.gameObject()) break;
      }
    }
    const UiRect r = rt->rect();
    const Mat4 toScreen = o->transform().localToWorldMatrix();
    auto p = [&](float px, float py) { return toScreen.multiplyPoint(Vec3{px, py, 0}); };
    for (auto& c : o->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* image = dynamic_cast<const Image*>(c.get())) {
        const Vec3 corners[4] = {p(r.x, r.y), p(r.x + r.width, r.y), p(r.x + r.width, r.y + r.height), p(r.x, r.y + r.height)};
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        // An image without a sprite texture is a plain rectangle in its own colour.
        unsigned tex = white_;
        if (const auto& sprite = image->sprite(); sprite && sprite->texture()) {
          tex = textureFor(sprite->texture());
          const PixelRect pr = sprite->rect();
          const float tw = static_cast<float>(sprite->texture()->width()), th = static_cast<float>(sprite->texture()->height());
          // Turns the sprite's pixel rectangle into texture coordinates: x = 16 and width 32 in a
          // texture 64 wide gives 0.25 to 0.75. An empty rectangle keeps the whole texture.
          if (pr.width > 0 && pr.height > 0) {
            u0 = pr.x / tw;
            v0 = pr.y / th;
            u1 = (pr.x + pr.width) / tw;
            v1 = (pr.y + pr.height) / th;
          }
        }
        quad(tex, clip, corners, u0, v0, u1, v1, image->color);
      } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
        addText(*text, toScreen, clip, r.x, r.y, r.width, r.height);
      } else if (auto* slider = dynamic_cast<const Slider*>(c.get())) {
        // A track, the filled part up to the value, and a handle where it can be dragged.
        const float t = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
        // The x where the fill ends and the handle is centred: a value of 0.25 on a width of 200
        // lies 50 from the left edge.
        const float fx = r.x + r.width * t;
        const Vec3 track[4] = {p(r.x, r.y), p(r.x + r.width, r.y), p(r.x + r.width, r.y + r.height), p(r.x, r.y + r.height)};
        quad(white_, clip, track, 0, 0, 1, 1, {0.1f, 0.1f, 0.1f, 0.75f});
        const Vec3 fill[4] = {p(r.x, r.y), p(fx, r.y), p(fx, r.y + r.height), p(r.x, r.y + r.height)};
        quad(white_, clip, fill, 0, 0, 1, 1, {0.3f, 0.8f, 0.35f, 1});
        if (slider->interactable) {
          // Half the handle's width, at least 4 so that a thin slider can still be grabbed: a
          // height of 20 gives 6, a height of 10 gives 4 instead of 3.
          const float hw = std::max(4.0f, r.height * 0.3f);
          const Vec3 handle[4] = {p(fx - hw, r.y - 2), p(fx + hw, r.y - 2), p(fx + hw, r.y + r.height + 2), p(fx - hw, r.y + r.height + 2)};
          quad(white_, clip, handle, 0, 0, 1, 1, Color::white());
        }
      }
    }
  }
  // Flushed per canvas, since the next one may use another matrix and depth setting.
  flush(viewProj);
  glDepthMask(GL_TRUE);
}

}  // namespace engine
