// The two ways a GL context comes to be: EGL surfaceless (headless) and an SDL2 window.
// Both ask for a 3.3 core context; the device checks what it got.
#include <SDL2/SDL.h>
#include <epoxy/egl.h>

#include <cstdio>
#include <mutex>

#include "platform/gfx/gfx_gl_internal.h"

namespace {

// The text is cut to errorSize - 1 characters and terminated. A null buffer or a size of zero
// means the caller wants no text, and nothing is written.
void setError(char* error, size_t errorSize, const char* text) {
  if (error && errorSize) std::snprintf(error, errorSize, "%s", text);
}

// [SECTION] EGL surfaceless

// One display for the process, initialised by the first headless device and kept until
// exit: eglTerminate would take every context of the display with it and unload the
// driver (whose own leftovers would then have no module to be reported under).
std::mutex g_displayGuard;
// Read and written only inside displayAcquire, with g_displayGuard held. EGL_NO_DISPLAY means that
// no attempt has succeeded yet.
EGLDisplay g_display = EGL_NO_DISPLAY;

// The lock covers the whole initialisation: when two threads ask first at the same time, one
// initialises and the other then finds the stored display. A failed attempt stores nothing, so a
// later call tries again.
EGLDisplay displayAcquire(char* error, size_t errorSize) {
  ClHeapForeignScope foreign;
  std::lock_guard<std::mutex> hold(g_displayGuard);
  if (g_display != EGL_NO_DISPLAY) return g_display;
  // Passing EGL_NO_DISPLAY asks for client extensions, which can be queried before any display
  // exists.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    setError(error, errorSize, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0)");
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    setError(error, errorSize, "the EGL surfaceless display could not be initialised");
    return EGL_NO_DISPLAY;
  }
  g_display = display;
  return display;
}

// Owns its context but not the display, which other devices share. It binds without a surface, so
// framebuffer 0 has no image here and drawing must go to framebuffer objects.
class EglBackend final : public GlBackend {
public:
  EglBackend(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
  ~EglBackend() override {
    ClHeapForeignScope foreign;
    // A context that is still current is only marked for deletion, so it is unbound first to let
    // the destroy take effect at once.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    // This resets the thread's EGL state, the bound client API included, so gfxEglBackendCreate
    // has to bind desktop GL on each call.
    eglReleaseThread();
  }
  bool makeCurrent() override {
    ClHeapForeignScope foreign;
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
  }
  void releaseCurrent() override {
    ClHeapForeignScope foreign;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  bool windowed() const override { return false; }
  void swap(uint32_t) override {}
  void drawableSize(int32_t* width, int32_t* height) override { *width = *height = 0; }

private:
  EGLDisplay m_display;
  EGLContext m_context;
};

// [SECTION] SDL window

class SdlBackend final : public GlBackend {
public:
  // The window is borrowed. The destructor deletes the context alone, and needs the window to
  // exist still because it unbinds through it.
  SdlBackend(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
  ~SdlBackend() override {
    ClHeapForeignScope foreign;
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
  }
  bool makeCurrent() override {
    ClHeapForeignScope foreign;
    return SDL_GL_MakeCurrent(m_window, m_context) == 0;
  }
  void releaseCurrent() override {
    ClHeapForeignScope foreign;
    SDL_GL_MakeCurrent(m_window, nullptr);
  }
  bool windowed() const override { return true; }
  void swap(uint32_t syncInterval) override {
    ClHeapForeignScope foreign;
    // Anything above zero counts as one: 0 swaps at once, while 1, 2 or 4 wait for a single blank.
    const int32_t interval = syncInterval ? 1 : 0;
    if (interval != m_interval) {
      // A driver that cannot wait for the blank keeps swapping at once.
      SDL_GL_SetSwapInterval(interval);
      // Recorded whether or not the driver accepted it, so a refused interval is not requested
      // again at every swap.
      m_interval = interval;
    }
    SDL_GL_SwapWindow(m_window);
  }
  void drawableSize(int32_t* width, int32_t* height) override { SDL_GL_GetDrawableSize(m_window, width, height); }

private:
  SDL_Window* m_window;
  SDL_GLContext m_context;
  // Equals neither 0 nor 1, so the first swap sends its interval.
  int32_t m_interval = -1;
};

} // namespace

// Initialises the shared display early, without a context; a later gfxEglBackendCreate finds it
// ready. The error text is dropped, and the result is only 1 or 0.
int32_t gfxDriverPreload() {
  char error[256] = "";
  return displayAcquire(error, sizeof error) != EGL_NO_DISPLAY ? 1 : 0;
}

std::unique_ptr<GlBackend> gfxEglBackendCreate(bool debug, char* error, size_t errorSize) {
  ClHeapForeignScope foreign;
  EGLDisplay display = displayAcquire(error, errorSize);
  if (display == EGL_NO_DISPLAY) return nullptr;
  // eglCreateContext makes a context for the API bound on this thread, which starts out as OpenGL
  // ES.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    setError(error, errorSize, "EGL cannot bind the desktop OpenGL API");
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                               EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_DEBUG, debug ? EGL_TRUE : EGL_FALSE,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    setError(error, errorSize, "EGL gave no OpenGL 3.3 core context");
    return nullptr;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    setError(error, errorSize, "the EGL context cannot be made current without a surface");
    // No EglBackend owns the context yet, so this path must destroy it. On success it is returned
    // still current on the calling thread.
    eglDestroyContext(display, context);
    return nullptr;
  }
  return std::make_unique<EglBackend>(display, context);
}

std::unique_ptr<GlBackend> gfxSdlBackendCreate(SDL_Window* window, bool debug, char* error, size_t errorSize) {
  ClHeapForeignScope foreign;
  // SDL keeps these attributes globally and reads them when the context is created, so they come
  // first. The flags are written even when zero, or an earlier debug request would carry over.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    char text[256];
    std::snprintf(text, sizeof text, "SDL gave no OpenGL 3.3 core context: %s", SDL_GetError());
    setError(error, errorSize, text);
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(window, context) != 0) {
    setError(error, errorSize, "the SDL GL context cannot be made current");
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  return std::make_unique<SdlBackend>(window, context);
}
