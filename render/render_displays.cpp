// The display list as the renderer sees it, the choice of display and mode, and the
// adapter messages.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/data/loc.h"
#include "foundation/files/paths.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text.h"
#include "platform/fatal.h"
#include "render/graphics_startup.h"
#include "render/render_device.h"
#include "render/render_device_internal.h"

namespace {

// A DisplayModeChoice points into this vector and the choices nested in it, so clearing, refilling
// or swapping it leaves earlier choices dangling.
std::vector<RenderAdapter> g_adapters;
float g_bestRefresh = 0.0f;
int32_t g_desktopWidth = 0;
int32_t g_desktopHeight = 0;

// The device formats a choice may be made for, in the order they are looked at.
constexpr uint32_t kChoiceFormats[] = {28, 29, 10, 24};

bool sameDescription(const WindowAdapter& a, const WindowAdapter& b) {
  return std::memcmp(a.description, b.description, sizeof a.description) == 0;
}

// Adds at most two choices per output, one for 28 and one for 29, each only if a mode of that
// format is listed. Modes in 28, 28 and 10 give a single choice; an output with no modes gives
// none, windowed or not.
void buildChoices(RenderAdapter& adapter, int32_t fullscreen) {
  for (size_t o = 0; o < adapter.info.outputs.size(); ++o) {
    const WindowOutput& output = adapter.info.outputs[o];
    if (!output.attachedToDesktop) continue;
    if (output.rotation != WINDOW_ROTATION_UNSPECIFIED && output.rotation != WINDOW_ROTATION_IDENTITY) continue;
    // One probe per adapter: the 3.3 core context (probeOk, checked by the caller).
    for (uint32_t format : kChoiceFormats) {
      if (fullscreen && output.modes.empty()) continue;
      int32_t count = 0;
      for (const WindowDisplayMode& m : output.modes)
        if (m.format == format) ++count;
      if (count <= 0 || (format != 28 && format != 29)) continue;
      DisplayChoice choice{};
      choice.adapter = adapter.number;
      choice.driverType = RENDER_DRIVER_HARDWARE;
      choice.format = format;
      choice.windowed = fullscreen ? 0 : 1;
      // Skipped outputs still count in o, so this indexes the adapter's full output list.
      choice.output = static_cast<int32_t>(o);
      choice.msaaCount = 1;
      choice.msaaCounts[0] = 1;
      choice.msaaQualities[0] = 0;
      adapter.choices.push_back(choice);
    }
  }
}

// One decision covers the whole list: with descriptions A, A and B, all three names get their
// number, B included.
void setName(RenderAdapter& adapter, bool numbered) {
  char16_t text[TEXT_BUFFER_CHARS];
  if (numbered) wideFormat(text, TEXT_BUFFER_CHARS, u"%s (#%d)", adapter.info.description, adapter.number);
  else wideFormat(text, TEXT_BUFFER_CHARS, u"%s", adapter.info.description);
  std::memset(adapter.name, 0, sizeof adapter.name);
  // Stops at 99 units, so the zero fill above leaves a terminator; a long description can lose its
  // number here.
  for (int32_t i = 0; i < RENDER_DISPLAY_NAME_UNITS - 1 && text[i]; ++i) adapter.name[i] = text[i];
}

// The text of key when the string tables hold it, as UTF-8.
bool localised(const char* key, char* out, size_t size) {
  if (!locTablesLoaded()) return false;
  const char16_t* text = locGetText(key);
  if (!text) return false;
  textWideToUtf8(text, out, size);
  return true;
}

} // namespace

int32_t renderEnumerateDisplays(int32_t fullscreen) {
  g_adapters.clear();
  WindowDisplayList list;
  windowEnumerateDisplays(&list);
  int32_t number = 0;
  for (WindowAdapter& info : list) {
    RenderAdapter adapter{};
    // Counted before the filters below, so numbers can have gaps: if the first adapter fails its
    // probe, the second is kept as number 1 at index 0.
    adapter.number = number++;
    adapter.info = std::move(info);
    // setName formats the description with %s, so the last unit is forced to zero to end the
    // string.
    adapter.info.description[WINDOW_DESCRIPTION_UNITS - 1] = 0;
    if (!adapter.info.probeOk || adapter.info.outputs.empty()) continue;
    buildChoices(adapter, fullscreen);
    if (adapter.choices.empty()) continue;
    g_adapters.push_back(std::move(adapter));
  }
  bool repeated = false;
  for (size_t i = 0; i < g_adapters.size() && !repeated; ++i)
    for (size_t j = i + 1; j < g_adapters.size() && !repeated; ++j)
      repeated = sameDescription(g_adapters[i].info, g_adapters[j].info);
  for (RenderAdapter& a : g_adapters) setName(a, repeated);
  // Until a choice is made, the desktop is the primary output's (the system metrics of
  // the primary screen).
  g_desktopWidth = g_desktopHeight = 0;
  for (const RenderAdapter& a : g_adapters)
    for (const WindowOutput& o : a.info.outputs)
      if (o.primary && g_desktopWidth == 0) {
        g_desktopWidth = o.desktopWidth;
        g_desktopHeight = o.desktopHeight;
      }
  return static_cast<int32_t>(g_adapters.size());
}

const std::vector<RenderAdapter>& renderDisplayAdapters() { return g_adapters; }

void renderDisplaysRelease() {
  // The list's memory comes from the heaps (global new), which go before static
  // destructors run: it is given back here, not at exit.
  std::vector<RenderAdapter>().swap(g_adapters);
  g_bestRefresh = 0.0f;
  g_desktopWidth = g_desktopHeight = 0;
}

// Needs a prior renderEnumerateDisplays; an empty list gives 0. On failure out is left untouched,
// and a null out still updates the refresh rate.
int32_t renderChooseDisplayMode(int32_t anySize, DisplayModeChoice* out) {
  int32_t targetWidth = 0, targetHeight = 0;
  const bool targetSet = renderChooseResolution(&targetWidth, &targetHeight) != 0;
  DisplayModeChoice chosen{};
  bool found = false;
  uint64_t chosenMemory = 0;
  for (const RenderAdapter& adapter : g_adapters) {
    // Equal memory still competes; an adapter with less is skipped before its outputs are looked
    // at, so a primary output there cannot win.
    if (found && adapter.info.dedicatedVideoMemory < chosenMemory) continue;
    for (const DisplayChoice& choice : adapter.choices) {
      const WindowOutput& output = adapter.info.outputs[static_cast<size_t>(choice.output)];
      const bool primary = output.primary != 0;
      // With a mode chosen, only a primary output can still beat a non-primary choice.
      if (found && !(primary && !chosen.primary)) break;
      // Without a set target, each output is matched against its own desktop size, so the size
      // looked for can differ between outputs.
      const int32_t matchWidth = targetSet ? targetWidth : output.desktopWidth;
      const int32_t matchHeight = targetSet ? targetHeight : output.desktopHeight;
      for (size_t m = 0; m < output.modes.size(); ++m) {
        const WindowDisplayMode& mode = output.modes[m];
        if (mode.scaling == WINDOW_SCALING_STRETCHED) continue;
        if (!anySize && (mode.width != matchWidth || mode.height != matchHeight)) continue;
        // Rates are fractions: 60000 / 1001 gives about 59.94 Hz. A zero denominator counts as 0
        // Hz, which can still be chosen while nothing has been found.
        const float rate = mode.refreshDenominator
                               ? static_cast<float>(mode.refreshNumerator) / static_cast<float>(mode.refreshDenominator)
                               : 0.0f;
        // The comparison is strict, so among 60, 144 and 144 Hz the first 144 stays. The first
        // matching mode of a primary output replaces a non-primary choice even at a lower rate;
        // after that, rate decides again.
        if (!found || rate > chosen.refreshHz || (primary && !chosen.primary)) {
          found = true;
          chosen = DisplayModeChoice{&adapter, &choice, static_cast<int32_t>(m), mode.width, mode.height, rate, primary ? 1 : 0};
          chosenMemory = adapter.info.dedicatedVideoMemory;
        }
      }
    }
  }
  // Written on failure too: a failed exact-size call leaves 0 Hz until the any-size retry in
  // renderDeviceCreate succeeds.
  g_bestRefresh = found ? chosen.refreshHz : 0.0f;
  if (!found) return 0;
  if (out) *out = chosen;
  return 1;
}

float renderBestRefreshRate() { return g_bestRefresh; }

void renderDesktopSize(int32_t* width, int32_t* height) {
  if (width) *width = g_desktopWidth;
  if (height) *height = g_desktopHeight;
}

void renderSetDesktopSize(int32_t width, int32_t height) {
  g_desktopWidth = width;
  g_desktopHeight = height;
}

// [SECTION] Messages

void renderShowMessage(const char* textKey, const char* captionKey, const char* builtInText, const char* builtInCaption,
                       int32_t numberArgument) {
  char text[TEXT_BUFFER_CHARS * 3];
  char caption[TEXT_BUFFER_CHARS * 3];
  // If either lookup fails, both strings are replaced by the built-in ones, so the box never mixes
  // the two sources.
  bool fromTables = localised(textKey, text, sizeof text) && localised(captionKey, caption, sizeof caption);
  if (fromTables && numberArgument >= 0) {
    char16_t formatted[LOC_TEXT_UNITS];
    // Only this key can show a table text with a number. Another key given a number, or a failed
    // format, falls back to the built-in pair.
    if (std::strcmp(textKey, LOC_NUMBER_MESSAGE_KEY) == 0 && locFormatNumberMessage(formatted, numberArgument))
      textWideToUtf8(formatted, text, sizeof text);
    else fromTables = false;
  }
  if (!fromTables) {
    // builtInText is the format string here, so it may hold one %d and no other conversion; error
    // 5 gives "(error 5)" in the window message. Without a number it is copied literally.
    if (numberArgument >= 0) std::snprintf(text, sizeof text, builtInText, static_cast<int>(numberArgument));
    else std::snprintf(text, sizeof text, "%s", builtInText);
    std::snprintf(caption, sizeof caption, "%s", builtInCaption);
  }
  platformFatalMessage(text, caption);
}

void renderShowFormattedMessage(const char* textKey, const char* captionKey, const char16_t* argument,
                                const char* builtInText, const char* builtInCaption) {
  char text[TEXT_BUFFER_CHARS * 3];
  char caption[TEXT_BUFFER_CHARS * 3];
  char16_t formatted[LOC_TEXT_UNITS];
  // The text is looked up by the key's hash. If caption or text fails, the built-in pair is shown,
  // without argument.
  if (localised(captionKey, caption, sizeof caption) && locFormatText(formatted, nameHash(textKey), argument)) {
    textWideToUtf8(formatted, text, sizeof text);
  } else {
    std::snprintf(text, sizeof text, "%s", builtInText);
    std::snprintf(caption, sizeof caption, "%s", builtInCaption);
  }
  platformFatalMessage(text, caption);
}

// std::_Exit need not flush stdio buffers, so without these flushes a reason printed by the caller
// could be lost.
void renderFatalExit() {
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit: no static destructors or exit handlers while other threads may run.
  std::_Exit(1);
}

void renderShowNoAdapterMessage() {
  renderShowMessage("MB_DIRECTX11_FAILED_TO_FIND_ADAPTER", "MB_DIRECTX_ISSUE_TITLE",
                    "Could not find an appropriate DirectX 11 hardware adapter.\nThis game requires a DirectX "
                    "11-compatible hardware video card.",
                    "DirectX Issue");
}

// Shares both table keys with renderShowNoAdapterMessage, so the two differ only in their built-in
// texts.
void renderShowNoDisplayMessage() {
  renderShowMessage("MB_DIRECTX11_FAILED_TO_FIND_ADAPTER", "MB_DIRECTX_ISSUE_TITLE", "Issue finding adapter for DirectX 11.",
                    "DirectX 11 Issue");
}
