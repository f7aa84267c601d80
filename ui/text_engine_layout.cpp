// The UI's default text engine: the renderer's text layout (render/text_layout.h) when
// the tree has it, else uiTextEngineNone (fonts are found, nothing is laid out). The one
// place the UI's text drawing meets the renderer's layout.

#include "ui/ui_draw_internal.h"

#if __has_include("render/text_layout.h")

#include "render/canvas.h"
#include "render/font.h"
#include "render/text_layout.h"
#include "ui/ui_internal.h"

namespace {

Font* layoutFind(int32_t familyHash, int32_t pointSize, int64_t setHeight, int32_t* chosen) {
  return fontFind(familyHash, pointSize, setHeight, chosen);
}

void* layoutCreate(Font* font, const char16_t* text, float maxWidth, int32_t colourCodes) {
  const int32_t previous = textColourCodesSet(colourCodes);
  TextLayout* layout = textLayoutCreate(font, text, maxWidth);
  textColourCodesSet(previous);
  return layout;
}

void layoutExtent(const void* layout, float* width, float* height) {
  const TextLayout* l = static_cast<const TextLayout*>(layout);
  *width = l->width;
  *height = l->height;
}

void layoutDraw(void* layout, const UiTextDrawArgs& a, CanvasRect* out) {
  const Canvas* canvas = canvasFind(a.canvasHash);
  // A layer outside the draw list's range is measured but not drawn.
  const bool drawable = a.layer >= 0 && a.layer <= 0xFFFF;
  textLayoutDraw(static_cast<const TextLayout*>(layout), a.shaderHash, a.fillTextureHash, canvas,
                 static_cast<uint16_t>(drawable ? a.layer : 0), a.placementFlags, a.x, a.y, a.alignFlags, a.lineAlign,
                 drawable ? &a.colour : nullptr, out, a.shadowOffset, a.shadowColour);
}

int32_t layoutLineCount(const void* layout) { return textLayoutLineCount(static_cast<const TextLayout*>(layout)); }

// The words and whitespace of the line; breaks and colour codes are left out.
int32_t layoutLineText(const void* layout, int32_t index, char16_t* out, int32_t capacity) {
  const TextLine* line = textLayoutLine(static_cast<const TextLayout*>(layout), index);
  if (!line) return 0;
  int32_t length = 0;
  for (int32_t t = 0; t < line->tokens.count; ++t) {
    const TextToken* token = line->tokens.data[t];
    if (!token || (token->type != TEXT_TOKEN_WORD && token->type != TEXT_TOKEN_WHITESPACE)) continue;
    for (int32_t u = 0; u < token->count; ++u, ++length) {
      if (out && length < capacity) out[length] = token->start[u];
    }
  }
  return length;
}

void layoutDestroy(void* layout) { textLayoutDestroy(static_cast<TextLayout*>(layout)); }

int32_t layoutRightToLeft(int32_t on) { return textRightToLeftSet(on); }

const UiTextEngine kLayoutEngine = {layoutFind,      layoutCreate,   layoutExtent,  layoutDraw,
                                    layoutLineCount, layoutLineText, layoutDestroy, layoutRightToLeft};

// A fill texture that is not registered: the UI image of that name for the canvas.
ClTexture* fillFromUiImage(int32_t fillTextureHash, const Canvas* canvas) {
  const UiImage* image = canvas ? uiImageFindVariant(fillTextureHash, canvas->assetHeight) : nullptr;
  return image ? image->pickedTexture : nullptr;
}

} // namespace

const UiTextEngine& uiTextEngineDefault() { return kLayoutEngine; }
void uiTextEngineInstallHooks(bool on) { textLayoutSetFillLookup(on ? fillFromUiImage : nullptr); }

#else

const UiTextEngine& uiTextEngineDefault() { return uiTextEngineNone(); }
void uiTextEngineInstallHooks(bool) {}

#endif
