// ClShader: loading, reflection, binding; the shader system's life cycle and lookup.
//
// [SECTION] System      shaderSystemInit, shaderShutdown, shaderCacheClear, shaderFind
// [SECTION] Creation    shaderCreate, shaderCreateNamed
// [SECTION] Loading     ClShader::loadProgram and the reflection it keeps
// [SECTION] Binding     bind, commitConstants, bindTexture, setWorld, release
#include "render/shader.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/archive/archive.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "render/matrix_stack.h"
#include "render/render_gfx.h"
#include "render/shader_internal.h"

namespace {

// State shared by the lookup, creation and teardown functions below. It starts zeroed, so up is 0
// and shaderFind and shaderCreateNamed return null until shaderSystemInit has run. The maps hold
// plain pointers: a shader found here stays valid only until shaderCacheClear.
ShaderSystem g_system{};

struct MatrixName {
  const char* name;
  int32_t kind;
};

// Both bone array names are listed although writeMatrix writes nothing for them: the match keeps
// them out of the global named constants.
constexpr MatrixName kMatrixNames[] = {
    {"g_m4WorldViewProj", SHADER_MATRIX_WORLD_VIEW_PROJ}, {"g_m4ViewProj", SHADER_MATRIX_VIEW_PROJ},
    {"g_m4World", SHADER_MATRIX_WORLD},                   {"g_m4WorldInverse", SHADER_MATRIX_WORLD_INVERSE},
    {"g_m4BoneArray32", SHADER_MATRIX_BONES},             {"g_m4BoneArray40", SHADER_MATRIX_BONES},
    {"g_m4WorldView", SHADER_MATRIX_WORLD_VIEW},
};

// -1 sends the variable to the named constants. Kind 0 is a real matrix, so callers must test for
// >= 0, not for non-zero.
int32_t matrixKind(const char* name) {
  for (const MatrixName& m : kMatrixNames) {
    if (strcasecmp(m.name, name) == 0) return m.kind;
  }
  return -1;
}

// The format an input of that type and component mask reads.
uint32_t inputFormat(uint32_t componentType, uint8_t mask) {
  // Rows are the number of components less one, columns the component type.
  static constexpr uint32_t kFormats[4][3] = {
      // uint, sint, float
      {GFX_FORMAT_R32_UINT, GFX_FORMAT_R32_SINT, GFX_FORMAT_R32_FLOAT},
      {GFX_FORMAT_R32G32_UINT, GFX_FORMAT_R32G32_SINT, GFX_FORMAT_R32G32_FLOAT},
      {GFX_FORMAT_R32G32B32_UINT, GFX_FORMAT_R32G32B32_SINT, GFX_FORMAT_R32G32B32_FLOAT},
      {GFX_FORMAT_R32G32B32A32_UINT, GFX_FORMAT_R32G32B32A32_SINT, GFX_FORMAT_R32G32B32A32_FLOAT},
  };
  if (mask == 0 || mask > 15) return GFX_FORMAT_UNKNOWN;
  // The highest component used picks the width, so a mask with gaps still gets a format that
  // reaches it: mask 3 (xy) gives row 1, mask 5 (x and z) gives row 2, three components.
  const int row = mask == 1 ? 0 : mask <= 3 ? 1 : mask <= 7 ? 2 : 3;
  switch (componentType) {
  case GFX_COMPONENT_UINT32: return kFormats[row][0];
  case GFX_COMPONENT_SINT32: return kFormats[row][1];
  case GFX_COMPONENT_FLOAT32: return kFormats[row][2];
  default: return GFX_FORMAT_UNKNOWN;
  }
}

// Only float data gets a usable code; integer or boolean variables are still recorded, but as
// unusable.
int32_t constantTypeCode(const GfxShaderTypeDesc& t) {
  if (t.type != GFX_TYPE_FLOAT) return SHADER_CONSTANT_UNUSABLE;
  switch (t.variableClass) {
  case GFX_CLASS_SCALAR: return SHADER_CONSTANT_FLOAT;
  case GFX_CLASS_VECTOR:
    return t.columns == 2   ? SHADER_CONSTANT_FLOAT2
           : t.columns == 3 ? SHADER_CONSTANT_FLOAT3
           : t.columns == 4 ? SHADER_CONSTANT_FLOAT4
                            : SHADER_CONSTANT_UNUSABLE;
  case GFX_CLASS_MATRIX_ROWS:
  case GFX_CLASS_MATRIX_COLUMNS: return SHADER_CONSTANT_MATRIX;
  default: return SHADER_CONSTANT_UNUSABLE;
  }
}

void copyBounded(char* out, size_t capacity, const char* text) {
  // capacity must be at least 1, as capacity - 1 is unsigned and would wrap. With 40 bytes, at
  // most 39 characters and the terminator are written.
  const size_t n = std::min(std::strlen(text), capacity - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// The whole file at path into a heap-4 copy with a terminator; null when it cannot be read.
char* readSource(const char* path, uint32_t* length) {
  ArchiveOpenEntry* entry = nullptr;
  uint32_t size = 0;
  if (archiveOpenEntry(path, &size, &entry) != FILE_OK || !entry) return nullptr;
  char* copy = nullptr;
  if (archiveEntryPrepare(entry, size, 16, HEAP_SYSTEM_SLOW) && archiveEntryRead(entry, size) == FILE_OK && entry->data) {
    // The cast comes before the + 1, so the sum is made in size_t and the largest 32-bit size does
    // not wrap to 0 where size_t is wider. The length handed back leaves the terminator out.
    copy = static_cast<char*>(heapAlloc(HEAP_SYSTEM_SLOW, static_cast<size_t>(size) + 1));
    if (copy) {
      std::memcpy(copy, entry->data, size);
      copy[size] = 0;
      *length = size;
    }
  }
  // Reached on success and on failure alike once the entry is open; length is written only when a
  // copy is returned.
  archiveCloseEntry(entry);
  return copy;
}

} // namespace

ShaderSystem& shaderSystem() { return g_system; }

int32_t shaderSemanticCode(const char* semanticName, uint32_t semanticIndex) {
  if (!semanticName) return 0;
  // Capped before the cast, so a huge index cannot turn negative or overflow the sums below.
  // TEXCOORD with index 2 gives 18 + 2 = 20; the first four names ignore the index.
  const int32_t index = static_cast<int32_t>(std::min<uint32_t>(semanticIndex, 64));
  if (strcasecmp(semanticName, "POSITION") == 0) return SHADER_SEMANTIC_POSITION;
  if (strcasecmp(semanticName, "NORMAL") == 0) return SHADER_SEMANTIC_NORMAL;
  if (strcasecmp(semanticName, "BINORMAL") == 0) return SHADER_SEMANTIC_BINORMAL;
  if (strcasecmp(semanticName, "TANGENT") == 0) return SHADER_SEMANTIC_TANGENT;
  if (strcasecmp(semanticName, "BLENDINDICES") == 0) return SHADER_SEMANTIC_BLENDINDICES + index;
  if (strcasecmp(semanticName, "BLENDWEIGHTS") == 0 || strcasecmp(semanticName, "BLENDWEIGHT") == 0)
    return SHADER_SEMANTIC_BLENDWEIGHT + index;
  if (strcasecmp(semanticName, "COLOR") == 0) return SHADER_SEMANTIC_COLOR + index;
  if (strcasecmp(semanticName, "TEXCOORD") == 0) return SHADER_SEMANTIC_TEXCOORD + index;
  return 0;
}

// [SECTION] System

int32_t shaderSystemInit() {
  // A repeated start tears the old state down first, so its shaders are released before the pools
  // and maps are set up anew.
  if (g_system.up) shaderShutdown();
  indexedPoolInit(g_system.constants);
  indexedPoolInit(g_system.layouts);
  // Stops at the first map that fails. The constant map has 2 x 128 = 256 slots for a pool of 128,
  // so it is never more than half full.
  const int32_t ok = hashMapInit(&g_system.shaderCache, SHADER_CACHE_CAPACITY) &&
                     hashMapInit(&g_system.constantMap, 2 * SHADER_CONSTANT_POOL) &&
                     hashMapInit(&g_system.layoutMap, 2 * SHADER_LAYOUT_CACHE_ENTRIES);
  // Set before the result is tested: shaderShutdown returns at once while up is 0, and would then
  // leave behind the maps already made.
  g_system.up = 1;
  g_system.ready = 0;
  if (!ok) {
    shaderShutdown();
    return 0;
  }
  return 1;
}

void shaderCacheClear() {
  // Layouts go first, while the source copies whose addresses key them still exist. Left in the
  // cache, one could match a later shader whose source landed at the same address.
  shaderLayoutCacheClear();
  HashMap& cache = g_system.shaderCache;
  for (int32_t i = 0; i < cache.capacity; ++i) {
    if (!cache.slots[i]) continue;
    ClShader* shader = static_cast<ClShader*>(cache.values[i]);
    shader->release();
    // The shader was built by placement new in heap memory, so it is destroyed by hand and its
    // memory returned to the same heap. The destructor calls release again, which finds the device
    // pointers already null.
    shader->~ClShader();
    heapFree(HEAP_SYSTEM_SLOW, shader);
  }
  // Kept aside because the map is freed and then made again, empty, at the same size.
  const int32_t capacity = cache.capacity;
  if (cache.allocated) {
    hashMapFree(&cache);
    hashMapInit(&cache, capacity);
  }
  g_system.ready = 0;
  // The state objects last set went with the shaders.
  renderStateReset();
}

void shaderShutdown() {
  if (!g_system.up) return;
  // Shaders still hold pointers to these pool records at this point; shaderCacheClear only drops
  // them and never reads through them.
  indexedPoolInit(g_system.constants);
  hashMapFree(&g_system.constantMap);
  // Must come before the two frees below: it walks the shader cache, and it leaves a newly made
  // empty map that the next line gives back.
  shaderCacheClear();
  hashMapFree(&g_system.shaderCache);
  hashMapFree(&g_system.layoutMap);
  g_system.up = 0;
}

ClShader* shaderFind(const char* name) {
  if (!g_system.up) return nullptr;
  return static_cast<ClShader*>(hashMapFindByName(&g_system.shaderCache, name));
}

HashMap* shaderCache() { return &g_system.shaderCache; }

int32_t shaderProgramsReady() { return g_system.ready; }

// [SECTION] Creation

ClShader* shaderCreate(const char* program, const RenderStateDesc* desc) { return shaderCreateNamed(program, program, desc); }

ClShader* shaderCreateNamed(const char* program, const char* name, const RenderStateDesc* desc) {
  if (!program || !*program || !name || !*name || !g_system.up) return nullptr;
  RenderStateDesc d;
  if (desc) {
    // Works on a copy, so recomputing the hashes leaves the caller's description untouched.
    d = *desc;
    renderStateDescHash(&d);
  } else {
    renderStateDescDefaults(&d);
  }
  void* memory = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ClShader));
  if (!memory) return nullptr;
  ClShader* shader = new (memory) ClShader();
  // The result is not tested: a shader that failed to load is registered too, and its working flag
  // stays 0. The object keeps the program's name; the registered name lives only in the cache key
  // and the debug line.
  shader->loadProgram(program, &d, name);
  // On a failed insert nothing else refers to the shader, so it is released, destroyed and freed
  // here.
  if (!hashMapInsert(&g_system.shaderCache, nameHash(name), shader)) {
    gfxDebugLine("shader \"%s\": the shader cache is full (%d)", name, SHADER_CACHE_CAPACITY);
    shader->release();
    shader->~ClShader();
    heapFree(HEAP_SYSTEM_SLOW, shader);
    return nullptr;
  }
  return shader;
}

// [SECTION] Loading

ClShader::ClShader() {
  // Every pointer and count gets a defined value before loading starts, so release can run on a
  // shader whose loading stopped at any step.
  std::memset(name, 0, sizeof name);
  std::memset(secondName, 0, sizeof secondName);
  working = 0;
  program = nullptr;
  vertexSource = pixelSource = nullptr;
  vertexSourceLength = pixelSourceLength = 0;
  std::memset(stages, 0, sizeof stages);
  inputCount = 0;
  std::memset(inputs, 0, sizeof inputs);
  layoutKey = 0;
  std::memset(samplerStates, 0, sizeof samplerStates);
  stencilRef = 0;
  blendState = nullptr;
  sampleMask = 0xFFFFFFFFu;
  rasterizerState = nullptr;
  depthStencilState = nullptr;
  renderStateDescDefaults(&desc);
  matrixCount = 0;
  std::memset(matrices, 0, sizeof matrices);
  textureSlotCount = 0;
  for (int32_t i = 0; i < SHADER_TEXTURE_SLOTS; ++i) textureSlots[i] = i;
  vertexTextureSlot = -1;
  constantCount = 0;
  std::memset(constants, 0, sizeof constants);
  chosenCount = 0;
  std::memset(chosen, 0, sizeof chosen);
}

ClShader::~ClShader() { release(); }

// Goes through sources, program, inputs, constant blocks and state objects, stopping at the first
// failure. What was made by then stays in the members until release. Expects a new or released
// shader: the counts are added to and the pointers overwritten without being released.
int32_t ClShader::loadProgram(const char* programName, const RenderStateDesc* stateDesc, const char* registeredName) {
  std::string why;
  std::string driverLog;
  // Captures by reference, so the line shows the driver log as it stands when the failure happens.
  auto fail = [&](const std::string& reason) {
    working = 0;
    gfxDebugLine("shader \"%s\" (program %s) is not working: %s%s%s", registeredName ? registeredName : name, name,
                 reason.c_str(), driverLog.empty() ? "" : ": ", driverLog.c_str());
    return 0;
  };
  // Copied before the first possible failure, because the debug line prints it.
  copyBounded(name, sizeof name, programName);
  desc = *stateDesc;
  // The count indexes both desc.samplers and samplerStates, so it is brought into range before any
  // loop uses it.
  desc.samplerCount = std::clamp(desc.samplerCount, 0, RENDER_STATE_SAMPLERS);
  ClGfxDevice* device = renderGfx().device;
  if (!device) return fail("no device");

  // Sources: Shaders/<program>.vsh and .psh from the package or as loose files.
  char path[SHADER_NAME_CHARS + 32];
  for (int stage = 0; stage < 2; ++stage) {
    // The buffer fits the longest name: 10 characters of folder, 767 of name, 4 of extension and
    // the terminator make 782 of 800 bytes.
    std::snprintf(path, sizeof path, ".\\Shaders\\%s%s", name, stage == 0 ? ".vsh" : ".psh");
    pathNormalise(path);
    uint32_t length = 0;
    char* source = readSource(path, &length);
    if (!source) return fail(std::string("cannot read ") + path);
    (stage == 0 ? vertexSource : pixelSource) = source;
    (stage == 0 ? vertexSourceLength : pixelSourceLength) = length;
  }
  program = device->createProgram(vertexSource, vertexSourceLength, pixelSource, pixelSourceLength, &driverLog);
  if (!program) return fail("the program does not compile or link");
  // A successful build may leave driver text too; without this it would be appended to a later,
  // unrelated failure.
  driverLog.clear();
  const GfxProgramReflection& r = program->reflection();

  // Vertex inputs in signature order, and the layout cache primed for exactly them.
  if (r.inputs.size() > static_cast<size_t>(SHADER_INPUTS_MAX)) return fail("more than 16 vertex inputs");
  // inputLayoutGet wants the descriptions side by side, while the shader's records have other
  // fields between them.
  GfxInputElementDesc elements[SHADER_INPUTS_MAX] = {};
  for (const GfxShaderInputDesc& in : r.inputs) {
    // Too long a name is refused rather than cut, since a cut semantic would no longer match the
    // program's signature. 31 characters and the terminator still fit.
    if (in.semanticName.size() >= sizeof inputs[0].semanticName) return fail("a vertex input name of 32 characters or more");
    ShaderInputRecord& rec = inputs[inputCount];
    copyBounded(rec.semanticName, sizeof rec.semanticName, in.semanticName.c_str());
    // Points into this shader's own record, not the reflection's string. That holds because
    // shaders cannot be copied and stay at one heap address.
    rec.desc.semanticName = rec.semanticName;
    rec.desc.semanticIndex = in.semanticIndex;
    rec.desc.format = inputFormat(in.componentType, in.mask);
    rec.desc.inputSlot = 0;
    rec.desc.alignedByteOffset = GFX_APPEND_ALIGNED_ELEMENT;
    rec.desc.inputSlotClass = GFX_INPUT_PER_VERTEX_DATA;
    rec.semanticCode = shaderSemanticCode(rec.semanticName, in.semanticIndex);
    elements[inputCount] = rec.desc;
    ++inputCount;
  }
  // Needs the vertex source and program set above. The key is 0 from the constructor, so it is
  // computed and stored here. The returned layout is not tested: a refusal does not fail the load.
  inputLayoutGet(elements, inputCount, this, &layoutKey);

  // One constant block per stage; its variables become matrix or named-constant records.
  for (const GfxConstantBufferDesc& block : r.blocks) {
    const int32_t stage = block.stage == GFX_STAGE_VERTEX ? GFX_STAGE_VERTEX : GFX_STAGE_PIXEL;
    // A non-zero size marks the stage as taken. Any stage other than vertex counts as pixel.
    if (stages[stage].size != 0)
      return fail(std::string("a second constant block (") + block.name + ") in the " +
                  (stage == GFX_STAGE_VERTEX ? "vertex" : "pixel") + " stage");
    GfxBufferDesc bufferDesc{};
    bufferDesc.byteWidth = block.size;
    bufferDesc.usage = GFX_USAGE_DYNAMIC;
    bufferDesc.bindFlags = GFX_BIND_CONSTANT_BUFFER;
    bufferDesc.cpuAccessFlags = GFX_CPU_ACCESS_WRITE;
    ClGfxBuffer* buffer = device->createBuffer(bufferDesc, nullptr);
    if (!buffer) return fail("the constant buffer of block " + block.name + " could not be made");
    // Stored at once, so that release finds the buffer if a later step fails.
    stages[stage] = ShaderStageBuffer{block.size, static_cast<int32_t>(block.slot), buffer, nullptr};
    for (const GfxShaderVariableDesc& var : block.variables) {
      const int32_t kind = matrixKind(var.name.c_str());
      // Matrix names are tested first, so they never use up a global constant or one of the 32
      // records.
      if (kind >= 0) {
        if (matrixCount >= SHADER_MATRICES_MAX) return fail("more than 8 matrix variables");
        ShaderMatrixRecord& m = matrices[matrixCount++];
        copyBounded(m.name, sizeof m.name, var.name.c_str());
        m.kind = kind;
        m.stage = stage;
        m.offset = var.startOffset;
        m.rowMajor = var.rowMajor;
        m.type = var.type;
        continue;
      }
      if (constantCount >= SHADER_NAMED_CONSTANTS_MAX) return fail("more than 32 named constants");
      ShaderNamedConstant& c = constants[constantCount++];
      // Names longer than 39 characters are cut here; the hash is the full name's.
      copyBounded(c.name, sizeof c.name, var.name.c_str());
      c.nameHash = nameHash(var.name.c_str());
      c.size = static_cast<int32_t>(var.size);
      c.offset = static_cast<int32_t>(var.startOffset);
      c.type = var.type;
      c.stage = stage;
      c.typeCode = constantTypeCode(var.type);
      c.elements = std::max<int32_t>(1, static_cast<int32_t>(var.type.elements));
      // Used to step from element to element. A variable that is not an array has no reflected
      // stride, so it gets the usual one for its type.
      c.arrayStride = var.type.elements ? var.arrayStride : (c.typeCode == SHADER_CONSTANT_MATRIX ? 64u : 16u);
      // Bytes in front of the last element. A float array of 4 with stride 16 and size 52 gives a
      // tail of 48, leaving 4 bytes as the element itself, without padding.
      const uint32_t tail = var.type.elements ? var.arrayStride * (static_cast<uint32_t>(c.elements) - 1) : 0;
      // The test keeps the unsigned subtraction from wrapping when the reported size is smaller
      // than the tail.
      c.elementBytes = var.size > tail ? var.size - tail : 0;
      // A null result is stored as it is and does not fail the load. If the name was registered
      // before, the earlier type and count stand, whatever this declaration says.
      c.constant = shaderConstantRegister(var.name.c_str(), c.typeCode, c.elements);
    }
  }

  // Fixed-function state from the description.
  for (int32_t i = 0; i < desc.samplerCount; ++i) {
    samplerStates[i] = device->createSamplerState(desc.samplers[i]);
    if (!samplerStates[i]) return fail("sampler " + std::to_string(i) + " was refused");
  }
  // All three are requested before the test; those that were made are kept for release to drop.
  blendState = device->createBlendState(desc.blend);
  rasterizerState = device->createRasterizerState(desc.rasterizer);
  depthStencilState = device->createDepthStencilState(desc.depthStencil);
  if (!blendState || !rasterizerState || !depthStencilState) return fail("a state description was refused");
  sampleMask = desc.sampleMask;
  stencilRef = desc.stencilRef;
  // bindTexture searches only this many registers, so a shader takes textures only for registers
  // that have a sampler.
  textureSlotCount = desc.samplerCount;
  for (int32_t i = 0; i < SHADER_TEXTURE_SLOTS; ++i) textureSlots[i] = i;
  vertexTextureSlot = -1;
  // Set last, so every earlier return leaves the shader not working.
  working = 1;
  return 1;
}

// [SECTION] Binding

void ClShader::release() {
  // Takes the pointer by reference and nulls it, which lets release run again, as it does when the
  // destructor follows an explicit call.
  auto drop = [](auto*& object) {
    if (object) object->release();
    object = nullptr;
  };
  drop(program);
  for (ShaderStageBuffer& s : stages) {
    drop(s.buffer);
    s = ShaderStageBuffer{};
  }
  for (ClGfxSamplerState*& s : samplerStates) drop(s);
  drop(blendState);
  drop(rasterizerState);
  drop(depthStencilState);
  heapFree(HEAP_SYSTEM_SLOW, vertexSource);
  heapFree(HEAP_SYSTEM_SLOW, pixelSource);
  vertexSource = pixelSource = nullptr;
  vertexSourceLength = pixelSourceLength = 0;
  // With the counts at zero, the matrix loops below write nothing for a released shader.
  inputCount = 0;
  matrixCount = 0;
  constantCount = 0;
  chosenCount = 0;
  working = 0;
}

void ClShader::bind() {
  ClGfxContext* context = renderGfx().context;
  if (context) context->setProgram(working ? program : nullptr);
}

void ClShader::unbind() {}

bool ClShader::mapStage(int32_t stage) {
  ShaderStageBuffer& s = stages[stage];
  // A discarding map does not keep the old contents. This test lets the constants and the matrices
  // of one draw go into the same mapping; mapping again between them would lose what the first had
  // written.
  if (s.mapped) return true;
  ClGfxContext* context = renderGfx().context;
  if (!s.buffer || !context) return false;
  GfxMappedSubresource mapped{};
  if (!context->map(s.buffer, 0, GFX_MAP_WRITE_DISCARD, 0, &mapped)) return false;
  s.mapped = static_cast<uint8_t*>(mapped.data);
  return true;
}

void ClShader::commitConstants() {
  ClGfxContext* context = renderGfx().context;
  if (!context) return;
  for (int32_t stage : {GFX_STAGE_VERTEX, GFX_STAGE_PIXEL}) {
    ShaderStageBuffer& s = stages[stage];
    if (!s.buffer) continue;
    if (!s.mapped) mapStage(stage);
    context->unmap(s.buffer, 0);
    // Makes the next write map the block afresh, so each draw has to write all the values it
    // needs.
    s.mapped = nullptr;
    const uint32_t slot = static_cast<uint32_t>(s.slot);
    if (stage == GFX_STAGE_VERTEX) {
      context->vsSetConstantBuffers(slot, 1, &s.buffer);
    } else {
      context->psSetConstantBuffers(slot, 1, &s.buffer);
    }
  }
}

void ClShader::bindTexture(int32_t slot, ClGfxShaderResourceView* view) {
  ClGfxContext* context = renderGfx().context;
  if (!context) return;
  for (int32_t i = 0; i < textureSlotCount; ++i) {
    // The map is the identity after loading: with 2 registers in use, slot 1 goes to register 1
    // and slot 2 binds nothing.
    if (textureSlots[i] != slot) continue;
    ClGfxShaderResourceView* none = nullptr;
    context->psSetShaderResources(static_cast<uint32_t>(i), 1, &view);
    context->vsSetShaderResources(static_cast<uint32_t>(i), 1, &none);
    return;
  }
}

void ClShader::writeMatrix(const ShaderMatrixRecord& record) {
  const Mat4& projection = *matrixCurrent(MATRIX_ROW_PROJECTION);
  const Mat4& view = *matrixCurrent(MATRIX_ROW_VIEW);
  const Mat4& world = *matrixCurrent(MATRIX_ROW_WORLD);
  Mat4 value, t;
  switch (record.kind) {
  case SHADER_MATRIX_WORLD_VIEW_PROJ:
    // The world matrix is the rightmost factor, so it applies to a column vector first, then the
    // view, then the projection.
    mat4Multiply(projection, view, &t);
    mat4Multiply(t, world, &value);
    break;
  case SHADER_MATRIX_VIEW_PROJ: mat4Multiply(projection, view, &value); break;
  case SHADER_MATRIX_WORLD: value = world; break;
  case SHADER_MATRIX_WORLD_INVERSE: mat4Inverse(world, &value); break;
  case SHADER_MATRIX_WORLD_VIEW: mat4Multiply(view, world, &value); break;
  default: return; // bone arrays: nothing
  }
  ShaderStageBuffer& s = stages[record.stage];
  // The range is checked before mapping, so a record that does not fit maps nothing. In a block of
  // 256 bytes, a matrix of 64 fits at offset 192 but not at 208.
  if (record.offset + sizeof(Mat4) > s.size || !mapStage(record.stage)) return;
  // Row after row; a column-major declaration gets the transpose so it reads the same.
  if (!record.rowMajor) mat4Transpose(&value);
  std::memcpy(s.mapped + record.offset, &value, sizeof value);
}

// The argument is not read: the new world must already be the current matrix of the world row.
// World inverse and world-view are left to shaderUploadMatrices.
void ClShader::setWorld(const Mat4*) {
  for (int32_t i = 0; i < matrixCount; ++i) {
    if (matrices[i].kind == SHADER_MATRIX_WORLD_VIEW_PROJ || matrices[i].kind == SHADER_MATRIX_WORLD) writeMatrix(matrices[i]);
  }
}

void shaderUploadMatrices(ClShader* shader) {
  if (!shader) return;
  for (int32_t i = 0; i < shader->matrixCount; ++i) shader->writeMatrix(shader->matrices[i]);
}
