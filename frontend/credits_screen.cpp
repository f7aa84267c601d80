/*
 * Loads a text file from the language folder into a page of UTF-16 text and shows it as a
 * scrolling page, used for the credits. The transition-in callback creates the page, stores its
 * pointer in the widget's "vars" value and loads the text; render draws it at the current scroll
 * offset; transition-out frees it. The credits tick turns input or idle time into scrolling. Pages
 * are also kept in a fixed table so that those still alive can be released together.
 */
#include "frontend/credits_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/archive/archive.h"
#include "foundation/files/file.h"
#include "foundation/files/paths.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "frontend/grid_text.h"
#include "frontend/utf8_lenient.h"
#include "media/input/input.h"
#include "render/canvas.h"
#include "ui/ui.h"
#include "ui/widget.h"

float creditsIdleTime = 0.0f;

namespace {

constexpr size_t kPathChars = 768;
constexpr float kCreditsX = 198.0f;
constexpr float kCreditsLineGap = 2.0f;

// Clears the pointer and the length with the memory, so the page reads as having no text until a
// new decode succeeds.
void freeText(TextFilePage* page) {
  heapFree(HEAP_SYSTEM_SLOW, page->text);
  page->text = nullptr;
  page->units = 0;
}

void refuse(const char* name, const char* why) {
  std::fprintf(stderr, "text file \"%.80s\": %s\n", name ? name : "", why);
}

ClWidget* creditsWidget() { return uiFindWidget("LongCreditsText"); }

// Every page made and not yet freed, so that shut-down can free them all.
constexpr int32_t kPagesMax = 32;
TextFilePage* g_pages[kPagesMax] = {};

// False means the table is full; the page then still belongs to the caller, who has to free it.
bool trackPage(TextFilePage* page) {
  for (TextFilePage*& slot : g_pages) {
    if (!slot) {
      slot = page;
      return true;
    }
  }
  return false;
}

void untrackPage(const TextFilePage* page) {
  for (TextFilePage*& slot : g_pages) {
    if (slot == page) slot = nullptr;
  }
}

// The text goes first because the page holds the pointer to it.
void freePage(TextFilePage* page) {
  freeText(page);
  heapFree(HEAP_SYSTEM_SLOW, page);
}

} // namespace

// The page's old text is freed first, so page->text must be null or a block from the same heap,
// not uninitialised memory. A UTF-8 mark selects UTF-8; anything else is read as little-endian
// UTF-16. Returns 0 when the allocation fails, leaving the page without text.
int32_t textFileDecode(const uint8_t* bytes, uint32_t size, TextFilePage* page) {
  freeText(page);
  const bool utf8 = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  size_t capacity;
  if (utf8) {
    capacity = size - 3; // one unit per byte at most (a 4-byte character gives 2)
  } else {
    // An odd last byte is dropped: 7 bytes give 3 units.
    size &= ~1u;
    capacity = size / 2;
  }
  page->text = static_cast<char16_t*>(heapAlloc(HEAP_SYSTEM_SLOW, (capacity + 1) * sizeof(char16_t)));
  if (!page->text) return 0;
  size_t n = 0;
  if (utf8) {
    const uint8_t* p = bytes + 3;
    const uint8_t* end = bytes + size;
    uint32_t units = 0;
    while (p < end) utf16Put(page->text, units, utf8NextLenient(p, end));
    n = units;
  } else {
    size_t i = 0;
    if (capacity >= 1 && bytes[0] == 0xFF && bytes[1] == 0xFE) i = 1; // the mark is no character
    for (; i < capacity; ++i) {
      // Built from single bytes, so neither alignment nor the machine's byte order matters. FF FE
      // 41 00 has capacity 2, skips the mark and stores one unit, 0x0041.
      page->text[n++] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
  }
  page->text[n] = 0;
  page->units = static_cast<int32_t>(n);
  return 1;
}

TextFileLoadResult frontEndTextFileLoad(const char* name, TextFilePage* page) {
  if (!page) return TEXT_FILE_BAD_NAME;
  // Emptied before the name is checked, so a refused load does not leave the previous text on the
  // page.
  freeText(page);
  page->loaded = 0;
  page->size = 0;
  const size_t nameLength = name ? std::strlen(name) : 0;
  if (nameLength == 0 || !pathStaysInBase(name, nameLength)) {
    refuse(name, "refused: the name must stay inside the language folder");
    return TEXT_FILE_BAD_NAME;
  }
  char path[kPathChars];
  const char* folder = pathsLanguageFolder();
  const size_t folderLength = std::strlen(folder);
  // The terminator needs a place too: 767 characters just fit, 768 are refused.
  if (folderLength + nameLength >= kPathChars) {
    refuse(name, "refused: the path is 768 characters or longer");
    return TEXT_FILE_TOO_LONG;
  }
  std::memcpy(path, folder, folderLength);
  std::memcpy(path + folderLength, name, nameLength + 1);
  pathNormalise(path);
  uint32_t size = 0;
  ArchiveOpenEntry* entry = nullptr;
  const int32_t opened = archiveOpenEntry(path, &size, &entry);
  if (opened == FILE_ERR_EMPTY) return TEXT_FILE_OK; // an empty page, nothing to say
  if (opened != FILE_OK || !entry) {
    refuse(name, "cannot be opened");
    return TEXT_FILE_MISSING;
  }
  // Set once the entry is open, so loaded stays 1 even if reading or decoding fails below. It does
  // not show that there is text.
  page->loaded = 1;
  page->size = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
  // From here failures are recorded instead of returned, so that every path reaches
  // archiveCloseEntry.
  TextFileLoadResult result = TEXT_FILE_OK;
  if (size > TEXT_FILE_MAX_BYTES) {
    refuse(name, "refused: larger than 16 MiB");
    result = TEXT_FILE_TOO_LARGE;
  } else if (!archiveEntryPrepare(entry, (size & ~1u) + 2, 16, HEAP_SYSTEM_SLOW)) {
    result = TEXT_FILE_NO_MEMORY;
  } else if (archiveEntryRead(entry, size) != FILE_OK || (size && !entry->data)) {
    refuse(name, "could not be read");
    result = TEXT_FILE_READ_ERROR;
  } else if (!textFileDecode(static_cast<const uint8_t*>(entry->data), size, page)) {
    result = TEXT_FILE_NO_MEMORY;
  }
  archiveCloseEntry(entry);
  return result;
}

TextFilePage* textFilePageOf(const ClWidget* widget) {
  return widget ? static_cast<TextFilePage*>(widget->getPtr(nameHash("vars"))) : nullptr;
}

void textFilePageScroll(ClWidget* widget, int32_t up) {
  TextFilePage* page = textFilePageOf(widget);
  if (!page) return;
  // The step is the point size times the speed: 20 at speed 0.5 moves the page by 10 per call.
  const float step = static_cast<float>(widget->getInt("pointSize")) * widget->getFloat("scrollingSpeed");
  const float next = page->scroll + (up ? -step : step);
  // A NaN from a layout value leaves the offset where it was.
  if (next == next) page->scroll = std::clamp(next, TEXT_FILE_SCROLL_MIN, TEXT_FILE_SCROLL_MAX);
}

void systemInitCredits(ClWidget*, const UiEventCall*) {
  if (ClWidget* credits = creditsWidget()) credits->setString("textFilename", "RawTextFiles\\Credits.txt");
  creditsIdleTime = 0.0f;
}

void systemTickCredits(ClWidget*, const UiEventCall*) {
  creditsIdleTime += uiClockStep(1);
  ClWidget* credits = creditsWidget();
  const int32_t speedHash = nameHash("scrollingSpeed");
  for (int32_t slot = 0; slot < INPUT_SLOT_COUNT; ++slot) {
    if (inputSlots.type[slot] == INPUT_SLOT_NONE) continue;
    const float u = inputActionValue(slot, ACTION_UP);
    const float d = inputActionValue(slot, ACTION_DOWN);
    // Set before the scroll calls, which read the speed back from the widget. A half-pressed
    // direction gives half of CREDITS_INPUT_SPEED, and the sum is capped at 1.
    if (credits) credits->setFloatByHash(speedHash, CREDITS_INPUT_SPEED * std::min(1.0f, std::fabs(u + d)));
    if (u > 0.0f) {
      textFilePageScroll(credits, 1);
      creditsIdleTime = 0.0f;
    } else if (d > 0.0f) {
      textFilePageScroll(credits, 0);
      creditsIdleTime = 0.0f;
    }
  }
  // Once the idle time is exceeded, the page moves down by itself on each tick until an input sets
  // the time back to 0.
  if (creditsIdleTime > CREDITS_IDLE_SECONDS) {
    if (credits) credits->setFloatByHash(speedHash, CREDITS_IDLE_SPEED);
    textFilePageScroll(credits, 0);
  }
}

void systemTextFileTransitionInZANT(ClWidget* self, const UiEventCall*) {
  if (!self) return;
  TextFilePage* page = textFilePageOf(self);
  // A widget that still has its page reuses it; the load below frees the old text.
  if (!page) {
    page = static_cast<TextFilePage*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TextFilePage)));
    if (!page) return;
    // The load starts by freeing the page's text, so the pointer must be null and not leftover
    // heap content.
    std::memset(page, 0, sizeof *page);
    if (!trackPage(page)) { // more pages than any layout has: refuse rather than lose one
      heapFree(HEAP_SYSTEM_SLOW, page);
      return;
    }
    self->setPtr(nameHash("vars"), page);
  }
  page->scroll = TEXT_FILE_SCROLL_MIN;
  page->loaded = 0;
  page->size = 0;
  const Canvas* canvas = canvasFind(self->getIntByHash(nameHash("canvas")));
  // A missing canvas or a missing "maxWidth" gives width 0.
  page->width = (canvas ? canvas->scale : 0.0f) * (self->hasValue("maxWidth") ? self->getFloat("maxWidth") : 0.0f);
  frontEndTextFileLoad(self->getString("textFilename"), page);
  self->textureColour.setNow(static_cast<uint32_t>(self->getInt("textColor")));
}

void systemTextFileRenderZANT(ClWidget* self, const UiEventCall*) {
  TextFilePage* page = textFilePageOf(self);
  if (!page) return;
  page->scroll = std::clamp(page->scroll, TEXT_FILE_SCROLL_MIN, TEXT_FILE_SCROLL_MAX);
  if (page->text) {
    gridTextDrawStage(self->getInt("textLayer"), 1, kCreditsX, -page->scroll, page->text, page->units, 0,
                      kCreditsLineGap);
  }
  uiCanvasPush(CanvasRect{0.0f, 0.0f, 0.0f, 0.0f});
}

void systemTextFileTransitionOutZANT(ClWidget* self, const UiEventCall*) {
  TextFilePage* page = textFilePageOf(self);
  if (!page) return;
  // Taken out of the table before it is freed, so textFilePagesReleaseAll cannot free the same
  // page again.
  untrackPage(page);
  freePage(page);
  // With the pointer cleared, a later render or scroll finds no page and returns.
  self->setPtr(nameHash("vars"), nullptr);
}

// Frees by the table, not through the widgets, whose "vars" pointers stay as they are. Call it
// when none of the page callbacks will run on those widgets again. Returns the number of pages
// freed.
int32_t textFilePagesReleaseAll() {
  int32_t freed = 0;
  for (TextFilePage*& slot : g_pages) {
    if (!slot) continue;
    freePage(slot);
    slot = nullptr;
    ++freed;
  }
  return freed;
}

int32_t textFilePagesAlive() {
  int32_t alive = 0;
  for (const TextFilePage* slot : g_pages) alive += slot ? 1 : 0;
  return alive;
}
