// Helpers of the tests that draw: a headless device, pixel access, a PNG dump for looking
// at frames (PELLMORA_TEST_PNG=<folder>), and a small kit that draws straight on the
// device without the renderer.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfxtest {

// Gives drawing tests a headless device, a way to read and compare pixels, and a kit that owns the
// objects of one simple draw. A test usually takes its device set from makeHeadless, puts it in a
// DrawKit, and calls makeTarget, makeProgram, makeLayout, makeBuffers, clear and draw before read
// copies the picture back. The layout is created against the program, so makeProgram comes before
// makeLayout. Ref holds one reference to each graphics object and releases it on destruction. The
// device set itself is a plain member that goes only when destroy is called.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// gtest prints both colours through this when a comparison fails; it is found because it lives in
// the namespace of Rgba.
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Rows are tightly packed, four bytes a pixel. In a picture 16 wide, pixel (8, 11) starts at byte
// (11 * 16 + 8) * 4 = 736. The index is not checked, so x and y must lie inside the picture.
inline Rgba pixelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return Rgba{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The tolerance is inclusive and applies to each channel on its own, alpha too.
inline bool near(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// Writes name.png into $PELLMORA_TEST_PNG when that folder is set (for looking at frames).
inline void dumpPng(const std::string& name, const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
  const char* folder = std::getenv("PELLMORA_TEST_PNG");
  // A buffer that is too short is skipped quietly, because the row loop below reads width * height
  // * 4 bytes without further checks.
  if (!folder || !*folder || rgba.size() < static_cast<size_t>(width) * height * 4) return;
  const std::string path = std::string(folder) + "/" + name + ".png";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to here, so this must stand before the calls that
  // write. The picture is only an aid, so a failure ends the dump without failing the test.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A headless device; ASSERTs in the caller fail when it cannot be made.
inline GfxDeviceSet makeHeadless(uint32_t width, uint32_t height, int32_t debug = 0) {
  GfxDeviceSet set{};
  GfxCreateDesc desc{};
  desc.width = width;
  desc.height = height;
  desc.debug = debug;
  char error[256] = "";
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. The
  // set is returned even on failure, so callers check its device first.
  EXPECT_EQ(gfxCreateHeadless(desc, &set, error, sizeof error), 1) << error;
  return set;
}

template <typename T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  // Takes over the reference the caller holds and adds none, which suits the pointers the create
  // calls return.
  explicit Ref(T* object) : p(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p(other.p) { other.p = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    // Without this check a self-move would release the object and then lose the pointer.
    if (this != &other) {
      reset(other.p);
      other.p = nullptr;
    }
    return *this;
  }
  ~Ref() { reset(); }
  // Drops the old object before it stores the new one; with no argument it just empties the
  // holder.
  void reset(T* object = nullptr) {
    if (p) p->release();
    p = object;
  }
  T* get() const { return p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Draws straight on a device: a program of two given stages, a vertex buffer of float
// records and an index list, one target.
struct DrawKit {
  // Can be borrowed from a caller: a kit that goes out of scope releases its Refs but leaves the
  // device set alone.
  GfxDeviceSet set{};
  Ref<ClGfxTexture2D> target;
  Ref<ClGfxRenderTargetView> view;
  Ref<ClGfxProgram> program;
  Ref<ClGfxInputLayout> layout;
  Ref<ClGfxBuffer> vertices;
  Ref<ClGfxBuffer> indices;
  uint32_t width = 0, height = 0;

  // A colour target of width x height (format 28) bound with its viewport.
  void makeTarget(uint32_t w, uint32_t h, uint32_t format = GFX_FORMAT_R8G8B8A8_UNORM) {
    width = w;
    height = h;
    GfxTexture2DDesc d{};
    d.width = w;
    d.height = h;
    d.mipLevels = 1;
    d.arraySize = 1;
    d.format = format;
    d.sampleDesc.count = 1;
    d.bindFlags = GFX_BIND_RENDER_TARGET | GFX_BIND_SHADER_RESOURCE;
    target.reset(set.device->createTexture2D(d, nullptr));
    ASSERT_TRUE(target);
    view.reset(set.device->createRenderTargetView(target.get(), nullptr));
    ASSERT_TRUE(view);
    ClGfxRenderTargetView* v = view.get();
    set.context->omSetRenderTargets(1, &v, nullptr);
    GfxViewport vp{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1};
    set.context->rsSetViewports(1, &vp);
  }

  void clear(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    set.context->clearRenderTargetView(view.get(), c);
  }

  void makeProgram(const std::string& vs, const std::string& ps) {
    std::string log;
    program.reset(set.device->createProgram(vs.data(), vs.size(), ps.data(), ps.size(), &log));
    ASSERT_TRUE(program) << log;
  }

  void makeLayout(const std::vector<GfxInputElementDesc>& elements) {
    layout.reset(set.device->createInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), program.get()));
    ASSERT_TRUE(layout);
  }

  // vertexSize is the size of the whole vertex data in bytes, not of one record; the record size
  // is given to draw. Both buffers are immutable, so their contents must be handed over at
  // creation.
  void makeBuffers(const void* vertexBytes, uint32_t vertexSize, const std::vector<uint32_t>& indexList) {
    GfxBufferDesc vd{};
    vd.byteWidth = vertexSize;
    vd.usage = GFX_USAGE_IMMUTABLE;
    vd.bindFlags = GFX_BIND_VERTEX_BUFFER;
    GfxSubresourceData vdata{vertexBytes, 0, 0};
    vertices.reset(set.device->createBuffer(vd, &vdata));
    ASSERT_TRUE(vertices);
    GfxBufferDesc id{};
    // Four bytes an index, matching the R32_UINT format that draw binds.
    id.byteWidth = static_cast<uint32_t>(indexList.size() * 4);
    id.usage = GFX_USAGE_IMMUTABLE;
    id.bindFlags = GFX_BIND_INDEX_BUFFER;
    GfxSubresourceData idata{indexList.data(), 0, 0};
    indices.reset(set.device->createBuffer(id, &idata));
    ASSERT_TRUE(indices);
  }

  // Binds everything and draws count indices.
  void draw(uint32_t stride, uint32_t count, uint32_t start = 0, int32_t baseVertex = 0) {
    ClGfxContext* c = set.context;
    c->setProgram(program.get());
    c->iaSetInputLayout(layout.get());
    ClGfxBuffer* vb = vertices.get();
    const uint32_t offset = 0;
    c->iaSetVertexBuffers(0, 1, &vb, &stride, &offset);
    c->iaSetIndexBuffer(indices.get(), GFX_FORMAT_R32_UINT, 0);
    c->iaSetPrimitiveTopology(GFX_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    c->drawIndexed(count, start, baseVertex);
  }

  // Reads the kit's own target, so it needs makeTarget first, even if another view was bound for
  // drawing.
  std::vector<uint8_t> read() {
    std::vector<uint8_t> rgba;
    EXPECT_EQ(set.context->readBack(target.get(), &rgba), 1);
    return rgba;
  }

  // Releases the objects before the device set they were created from.
  void destroy() {
    indices.reset();
    vertices.reset();
    layout.reset();
    program.reset();
    view.reset();
    target.reset();
    gfxDestroy(&set);
  }
};

// A program that passes clip-space positions (x, y, z) and a colour through.
inline const char* const kPassVs = R"(#version 330 core
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec4 COLOR;
out vec4 vColor;
void main() { gl_Position = vec4(POSITION, 1.0); vColor = COLOR; }
)";
// vColor must keep the same name and type as the output of kPassVs, as the two stages are linked
// by name.
inline const char* const kPassPs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Elements of {x, y, z, r, g, b, a} float records.
inline std::vector<GfxInputElementDesc> positionColorElements() {
  // The colour starts at byte 12, after three floats of four bytes; with its own 16 bytes a record
  // is 28 bytes long.
  return {{"POSITION", 0, GFX_FORMAT_R32G32B32_FLOAT, 0, 0, GFX_INPUT_PER_VERTEX_DATA, 0},
          {"COLOR", 0, GFX_FORMAT_R32G32B32A32_FLOAT, 0, 12, GFX_INPUT_PER_VERTEX_DATA, 0}};
}

} // namespace gfxtest
