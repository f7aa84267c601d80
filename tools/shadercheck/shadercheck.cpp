/*
 * Brings up the heap, file pool, paths and archive entries, then a 16x16 headless device, and
 * creates each distinct program of the shader table on it. While the loop runs, captureLine is the
 * debug sink and keeps the latest line in g_lastLine, from which reasonOf takes the text for a
 * FAILED line. Teardown undoes the layers from the top: sink, shaders, device, file lock, heap.
 */
#include "tools/shadercheck/shadercheck.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "platform/gfx/gfx.h"
#include "render/render_gfx.h"
#include "render/shader.h"

namespace {

// Cleared before each program, so a failure that logs nothing prints "unknown" and not the reason
// of an earlier program.
std::string g_lastLine;

void captureLine(const char* line) { g_lastLine = line; }

// The part of a shader's debug line after "is not working: ".
std::string reasonOf(const std::string& line) {
  // A line without the marker is returned whole.
  const char* marker = "is not working: ";
  const size_t at = line.find(marker);
  return at == std::string::npos ? (line.empty() ? "unknown" : line) : line.substr(at + std::strlen(marker));
}

const char* stageName(int32_t stage) { return stage == GFX_STAGE_VERTEX ? "vs" : "ps"; }

} // namespace

int shadercheckRun(const char* base, FILE* out) {
  // The change of folder lasts for the whole process and is not undone on return.
  if (base && chdir(base) != 0) {
    std::fprintf(out, "shadercheck: cannot enter %s\n", base);
    return 2;
  }
  // A heap that was already up belongs to the caller, so the end of the function shuts down just
  // one started here.
  const bool memoryHere = !memIsUp();
  if (memoryHere && !memStartUp(64u << 20, 1u << 20)) {
    std::fprintf(out, "shadercheck: no memory\n");
    return 2;
  }
  filePoolInit();
  fileLockCreate();
  pathsInit();
  archiveEntryPoolInit();

  // Stays 2 if no device can be created.
  int code = 2;
  GfxDeviceSet set{};
  char error[256] = "";
  GfxCreateDesc desc{};
  desc.width = 16;
  desc.height = 16;
  if (!gfxCreateHeadless(desc, &set, error, sizeof error)) {
    std::fprintf(out, "shadercheck: no headless device: %s\n", error);
  } else {
    renderGfxSet(set, 16.0f, 16.0f);
    shaderSystemInit();
    const auto started = std::chrono::steady_clock::now();
    int32_t rows = 0;
    const ShaderProgramRow* table = shaderProgramTable(&rows);
    // Several rows may name the same program: rows A, B, A give the list A, B, so the total counts
    // programs, not rows.
    std::vector<std::string> programs;
    for (int32_t i = 0; i < rows; ++i) {
      bool seen = false;
      for (const std::string& p : programs) seen = seen || p == table[i].program;
      if (!seen) programs.push_back(table[i].program);
    }
    int ok = 0;
    GfxDebugSink previous = gfxSetDebugSink(captureLine);
    for (const std::string& program : programs) {
      g_lastLine.clear();
      RenderStateDesc state;
      renderStateDesc2D(&state);
      ClShader* shader = shaderCreate(program.c_str(), &state);
      // shaderCreate can return an object that does not work, so both cases count as failures; the
      // loop goes on to the next program.
      if (!shader || !shader->working) {
        std::fprintf(out, "%s FAILED: %s\n", program.c_str(), reasonOf(g_lastLine).c_str());
        continue;
      }
      ++ok;
      std::fprintf(out, "%s ok\n", program.c_str());
      for (int32_t i = 0; i < shader->inputCount; ++i) {
        const ShaderInputRecord& in = shader->inputs[i];
        std::fprintf(out, "  input %s%u code %d format %u\n", in.semanticName, in.desc.semanticIndex, in.semanticCode,
                     in.desc.format);
      }
      for (int32_t i = 0; i < shader->constantCount; ++i) {
        const ShaderNamedConstant& c = shader->constants[i];
        std::fprintf(out, "  %s %s offset %d size %d type %d count %d\n", stageName(c.stage), c.name, c.offset, c.size,
                     c.typeCode, c.elements);
      }
      for (int32_t i = 0; i < shader->matrixCount; ++i) {
        const ShaderMatrixRecord& m = shader->matrices[i];
        std::fprintf(out, "  %s %s matrix %d offset %u\n", stageName(m.stage), m.name, m.kind, m.offset);
      }
    }
    gfxSetDebugSink(previous);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(out, "shaders: %d/%zu ok in %.0f ms\n", ok, programs.size(), ms);
    code = ok == static_cast<int>(programs.size()) ? 0 : 1;
    // Shaders are shut down while their device still exists, and the renderer's device set is
    // emptied before gfxDestroy.
    shaderShutdown();
    renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
    gfxDestroy(&set);
  }
  fileLockRelease();
  if (memoryHere) memShutDown();
  return code;
}
