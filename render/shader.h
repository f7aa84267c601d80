// Shaders, shader programs and named constants.
//
// A ClShader is one program (Shaders/<program>.vsh and .psh, GLSL 330) with what its
// reflection says (vertex inputs, one constant block per stage, the variables in them)
// and the render state it is drawn with. The same program is registered several times
// under different names with different states; draws find shaders by name hash in the
// shader cache.
//
// Named constants are global: a constant such as "g_afBlurWeights" is written once by
// name and every shader that declares a variable of that name receives it when it is
// drawn. The first declarer fixes a constant's type and count. The matrices of the matrix
// stacks reach the variables named in the matrix table instead (case-insensitive).
//
// Life cycle (graphics start-up, then application shut-down step 13):
//   shaderSystemInit -> shaderProgramsCreate -> ... draws ... -> shaderShutdown
// Per draw: shaderUploadConstants, shaderUploadMatrices (or ClShader::setWorld), then
// ClShader::commitConstants, renderStateApply and the texture binds.
//
// Failures: a program that cannot be read, does not compile or link, or breaks the
// conventions (two blocks in one stage, a full pool) stays registered but not working:
// it draws nothing, and one debug line says why (with the driver's log).
//
// Threads: creation on the main thread at start-up; uploads, commits and binds on the
// render thread or the thread holding the device's turn. No locks.
//
// [SECTION] Records     ShaderConstant, the ClShader records, ClShaderBase, ClShader
// [SECTION] System      shaderSystemInit, shaderShutdown, shaderCacheClear, lookup
// [SECTION] Creation    shaderCreate, shaderCreateNamed, shaderProgramsCreate
// [SECTION] Constants   shaderConstantRegister, ...Find, ...Set, shaderSetBlurOffsets, ...
// [SECTION] Per draw    shaderUploadConstants, shaderUploadMatrices
// [SECTION] Layouts     ShaderInputCandidate, shaderInputElements, inputLayoutGet
#pragma once

#include <cstdint>

#include "foundation/containers/hash_map.h"
#include "foundation/math/matrix.h"
#include "platform/gfx/gfx.h"
#include "render/render_state.h"

// [SECTION] Records

constexpr int32_t SHADER_NAME_CHARS = 768;
constexpr int32_t SHADER_CONSTANT_POOL = 128;
constexpr int32_t SHADER_CONSTANT_VALUES = 256; // f32 per constant
constexpr int32_t SHADER_CONSTANT_NAME_CHARS = 40;
constexpr int32_t SHADER_CACHE_CAPACITY = 128;
constexpr int32_t SHADER_INPUTS_MAX = 16;
constexpr int32_t SHADER_NAMED_CONSTANTS_MAX = 32;
constexpr int32_t SHADER_MATRICES_MAX = 8;
constexpr int32_t SHADER_TEXTURE_SLOTS = 11;
constexpr int32_t SHADER_CANDIDATE_TABLES = 4;

// Constant types.
enum ShaderConstantType : int32_t {
  SHADER_CONSTANT_UNUSABLE = 0, // never uploaded
  SHADER_CONSTANT_FLOAT = 2,
  SHADER_CONSTANT_FLOAT2 = 3,
  SHADER_CONSTANT_FLOAT3 = 4,
  SHADER_CONSTANT_FLOAT4 = 5,
  SHADER_CONSTANT_MATRIX = 6,
};

// Matrix kinds of the matrix table.
enum ShaderMatrixKind : int32_t {
  SHADER_MATRIX_WORLD_VIEW_PROJ = 0, // "g_m4WorldViewProj": projection x view x world
  SHADER_MATRIX_VIEW_PROJ = 1,       // "g_m4ViewProj"
  SHADER_MATRIX_WORLD = 2,           // "g_m4World"
  SHADER_MATRIX_WORLD_INVERSE = 3,   // "g_m4WorldInverse"
  SHADER_MATRIX_BONES = 4,           // "g_m4BoneArray32", "g_m4BoneArray40": nothing written
  SHADER_MATRIX_WORLD_VIEW = 5,      // "g_m4WorldView"
};

// A global named constant. Values: scalars packed one after another, vectors one per
// four f32, matrices 16 f32 each (rows).
struct ShaderConstant {
  int32_t type;  // ShaderConstantType
  int32_t count; // array elements, at least 1
  float values[SHADER_CONSTANT_VALUES];
  int32_t poolIndex;
};

// Semantic codes of vertex inputs.
constexpr int32_t SHADER_SEMANTIC_POSITION = 1;
constexpr int32_t SHADER_SEMANTIC_NORMAL = 2;
constexpr int32_t SHADER_SEMANTIC_BINORMAL = 3;
constexpr int32_t SHADER_SEMANTIC_TANGENT = 4;
constexpr int32_t SHADER_SEMANTIC_BLENDINDICES = 5; // + index
constexpr int32_t SHADER_SEMANTIC_BLENDWEIGHT = 9;  // + index
constexpr int32_t SHADER_SEMANTIC_COLOR = 13;       // + index
constexpr int32_t SHADER_SEMANTIC_TEXCOORD = 18;    // + index

// "POSITION" 1, "NORMAL" 2, ... (any case); 0 for a name outside the table.
int32_t shaderSemanticCode(const char* semanticName, uint32_t semanticIndex);

struct ShaderStageBuffer {
  uint32_t size;         // bytes; 0 without a block
  int32_t slot;          // register
  ClGfxBuffer* buffer;   // dynamic constant buffer
  uint8_t* mapped;       // CPU pointer while mapped, else null
};

struct ShaderInputRecord {
  GfxInputElementDesc desc; // its semantic name points at semanticName below
  int32_t semanticCode;
  char semanticName[32];
};

struct ShaderMatrixRecord {
  char name[SHADER_CONSTANT_NAME_CHARS]; // the variable's name, cut at 39 characters
  int32_t kind;      // ShaderMatrixKind
  int32_t stage;     // GFX_STAGE_VERTEX or GFX_STAGE_PIXEL
  uint32_t offset;   // bytes into the stage's block
  int32_t rowMajor;  // 0: the variable is column-major and receives the transpose
  GfxShaderTypeDesc type;
};

struct ShaderNamedConstant {
  char name[SHADER_CONSTANT_NAME_CHARS]; // cut at 39 characters
  int32_t nameHash;    // nameHash of the full name
  int32_t size;        // bytes of the variable
  int32_t offset;      // bytes into its stage's block
  GfxShaderTypeDesc type;
  int32_t stage;
  int32_t typeCode;    // ShaderConstantType of this declaration
  uint32_t arrayStride;  // bytes between elements (16 for scalars and vectors, 64 for matrices)
  uint32_t elementBytes; // bytes of one element of this declaration
  int32_t elements;      // this declaration's element count (1 when not an array)
  ShaderConstant* constant; // the global constant (null when it could not be registered)
};

// Input elements chosen for one candidate table, kept for the shader's life.
struct ShaderChosenInputs {
  const void* candidates; // the table they were chosen from
  int32_t candidateCount;
  int32_t count;
  GfxInputElementDesc elements[SHADER_INPUTS_MAX];
  uint32_t layoutKey;
};

class ClShaderBase {
public:
  ClShaderBase() = default;
  ClShaderBase(const ClShaderBase&) = delete;
  ClShaderBase& operator=(const ClShaderBase&) = delete;
  virtual ~ClShaderBase() = default;
  virtual const char* getName() const = 0;
  // Gives back every device object and buffer the shader holds.
  virtual void release() = 0;
  // Sets the program (null when the shader is not working, so its draws are skipped).
  virtual void bind() = 0;
  virtual void unbind() = 0;
  // For each stage with a block: map it if nobody has (write-discard), unmap (upload), bind
  // it at its register.
  virtual void commitConstants() = 0;
  // The first register i below the texture slot count whose slot map says slot receives
  // view in the pixel stage, and a null view in the vertex stage at the same register.
  virtual void bindTexture(int32_t slot, ClGfxShaderResourceView* view) = 0;
  // Writes the world-view-projection and world matrices (the argument only says the
  // world changed; the world is the world row's current matrix).
  virtual void setWorld(const Mat4* world) = 0;
};

class ClShader final : public ClShaderBase {
public:
  ClShader();
  ~ClShader() override;
  const char* getName() const override { return name; }
  void release() override;
  void bind() override;
  void unbind() override;
  void commitConstants() override;
  void bindTexture(int32_t slot, ClGfxShaderResourceView* view) override;
  void setWorld(const Mat4* world) override;
  // Reads, compiles and reflects program with desc. 1 when the shader works, else 0 (after
  // one debug line naming registeredName).
  int32_t loadProgram(const char* program, const RenderStateDesc* desc, const char* registeredName);

  char name[SHADER_NAME_CHARS];       // the program's name
  char secondName[SHADER_NAME_CHARS]; // stays empty
  int32_t working;
  ClGfxProgram* program;
  // The GLSL sources, copied (heap 4): the "bytecode" whose address keys input layouts.
  char* vertexSource;
  uint32_t vertexSourceLength;
  char* pixelSource;
  uint32_t pixelSourceLength;
  ShaderStageBuffer stages[2]; // indexed by GfxStage: 0 pixel, 1 vertex
  int32_t inputCount;
  ShaderInputRecord inputs[SHADER_INPUTS_MAX];
  uint32_t layoutKey;
  ClGfxSamplerState* samplerStates[RENDER_STATE_SAMPLERS];
  uint32_t stencilRef;
  ClGfxBlendState* blendState;
  uint32_t sampleMask;
  ClGfxRasterizerState* rasterizerState;
  ClGfxDepthStencilState* depthStencilState;
  RenderStateDesc desc;
  int32_t matrixCount;
  ShaderMatrixRecord matrices[SHADER_MATRICES_MAX];
  int32_t textureSlotCount;
  int32_t textureSlots[SHADER_TEXTURE_SLOTS];
  int32_t vertexTextureSlot; // -1: textures never go to the vertex stage
  int32_t constantCount;
  ShaderNamedConstant constants[SHADER_NAMED_CONSTANTS_MAX];
  int32_t chosenCount;
  ShaderChosenInputs chosen[SHADER_CANDIDATE_TABLES];

  // Maps the stage's block (write-discard) unless it is mapped. false without a block.
  bool mapStage(int32_t stage);
  // Computes the record's matrix from the current matrices and writes its 64 bytes.
  void writeMatrix(const ShaderMatrixRecord& record);
};

// [SECTION] System

// Graphics start-up: the shader cache (128), the named-constant map and its pool of 128
// records, and the input-layout cache. Needs the heaps. 1, or 0 when a map could not be
// had. Calling it again clears everything first.
int32_t shaderSystemInit();
// Application shut-down: every named constant back to its pool, the constant map freed,
// shaderCacheClear, the shader cache freed.
void shaderShutdown();
// Releases every cached input layout and every cached shader (release, destructor, heap
// 4) and empties both caches.
void shaderCacheClear();
// The shader registered under name (nameHash), or null. Draws look shaders up this way.
ClShader* shaderFind(const char* name);
HashMap* shaderCache();

// [SECTION] Creation

// Makes a shader of program with desc (copied, its hashes recomputed) and registers it
// under name (shaderCreate: under the program's name), also when it is not working.
// Returns it; null only when the name is empty, memory is out or the cache is full.
ClShader* shaderCreate(const char* program, const RenderStateDesc* desc);
ClShader* shaderCreateNamed(const char* program, const char* name, const RenderStateDesc* desc);

struct ShaderProgramRow {
  const char* name;    // registered name
  const char* program;
};
// The 17 registered shaders, in creation order.
const ShaderProgramRow* shaderProgramTable(int32_t* count);
// Creates the table's shaders in order; sets the ready flag when every one works. Returns
// the number that work.
int32_t shaderProgramsCreate();
// The description row i of the table is created with (rows that start from the previous
// row's description see it through). 1, or 0 outside the table.
int32_t shaderProgramDesc(int32_t row, RenderStateDesc* desc);
int32_t shaderProgramsReady();

// [SECTION] Constants

// Registers a constant, unless one of that name exists already (the first declarer fixes
// type and count; count below 1 counts as 1, above what 256 values hold is cut). Returns
// the constant, or null when the pool is full (one debug line) or the name is empty.
ShaderConstant* shaderConstantRegister(const char* name, int32_t type, int32_t count);
ShaderConstant* shaderConstantFind(const char* name);
// Copies count f32 (at most 256) into the constant's values. 1, or 0 when it is unknown.
int32_t shaderConstantSet(const char* name, const float* values, int32_t count);
// "g_av2BlurOffsets": element i = (x, y, z, 0) of offset i, for i below n, with n clamped
// to 0..the constant's count.
void shaderSetBlurOffsets(const float (*offsets)[4], int32_t n);
// The first four values = the 0xAARRGGBB colour's red, green, blue, alpha / 255. Returns
// the alpha byte, or 0 when the constant is unknown.
int32_t shaderSetColorConstant(const char* name, uint32_t argb);
// Constants registered so far.
int32_t shaderConstantCount();

// [SECTION] Per draw

// Maps each stage's block (write-discard) and writes every named constant the shader
// declares: min(the constant's count, the declaration's elements, what fits in the block,
// what the values hold) elements at 16 bytes apart (64 for matrices), each cut to the
// declaration's element size.
void shaderUploadConstants(ClShader* shader);
// Writes the matrices of kinds 0, 1, 2, 3 and 5 from the current projection, view and
// world matrices (mapping a block nobody mapped yet).
void shaderUploadMatrices(ClShader* shader);

// [SECTION] Layouts

// An input element a vertex format offers, with its semantic code.
struct ShaderInputCandidate {
  GfxInputElementDesc desc;
  int32_t semanticCode;
};

struct ShaderInputElements {
  const GfxInputElementDesc* elements; // kept with the shader (valid for its life)
  int32_t count;
  uint32_t* layoutKey;                 // the key slot inputLayoutGet fills for this list
};

// For each input of the shader's signature, in order, the first candidate with its
// semantic code. The list is kept with the shader, one per candidate table (up to 4).
// An input no candidate offers is left out (the layout is then refused).
ShaderInputElements shaderInputElements(ClShader* shader, const ShaderInputCandidate* candidates, int32_t count);
// The input layout for elements and the shader's program, from the cache or made. key: 0
// means "compute": the CRC of the element records XOR the source copy's address, stored
// back. Equal keys are told apart by the stored element list and source address. Null
// when the device refuses the layout (nothing cached then).
ClGfxInputLayout* inputLayoutGet(const GfxInputElementDesc* elements, int32_t count, const ClShader* shader, uint32_t* key);
