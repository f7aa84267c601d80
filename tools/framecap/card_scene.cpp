/*
 * Places the card quads in their canvases and queues them on the draw list in table order, all
 * with one shared shader binding. A quad that cannot be aligned is skipped and missing from the
 * returned count.
 */
#include "tools/framecap/card_scene.h"

#include "foundation/text/name_hash.h"
#include "render/canvas.h"
#include "render/draw_list.h"
#include "render/shader.h"
#include "render/texture.h"

namespace framecap {

int32_t cardSceneAdd() {
  constexpr uint32_t kAbsolute = CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE;
  DrawBinding* binding = drawBindingGet(shaderFind("sh_blend_color"));
  if (!binding) return 0;
  int32_t added = 0;
  for (const CardQuad& q : CARD_QUADS) {
    CanvasPoint at{};
    if (!canvasAlignByName(&at, nameHash(q.canvas), q.x, q.y, q.width, q.height, kAbsolute, kAbsolute)) continue;
    drawListAdd(q.layer, binding, at.x, at.y, q.width, q.height, q.colour, nullptr, nullptr);
    ++added;
  }
  return added;
}

} // namespace framecap
