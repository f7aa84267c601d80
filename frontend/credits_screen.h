// The credits and the front end's text file pages.
//  - A page (TextFilePage, under the widget's pointer value "vars") holds one text file of
//    the language folder, decoded to UTF-16: UTF-16LE without its byte-order mark, or UTF-8
//    when the file starts with the UTF-8 mark (invalid sequences become U+FFFD). An odd
//    last byte is dropped.
//  - Names come from layouts: a name that is rooted, drive-qualified or has a ".."
//    component, a path of 768 characters or more, and a file over 16 MiB are refused
//    (one line on stderr, the page stays empty).
//  - The credits scroll by input (0.65 x the summed up and down values, at most 0.65) or,
//    after one second without input, by themselves at 0.06 downwards; the offset always
//    stays within -20..2600.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/event.h"

class ClWidget;

constexpr float TEXT_FILE_SCROLL_MIN = -20.0f;
constexpr float TEXT_FILE_SCROLL_MAX = 2600.0f;
constexpr uint32_t TEXT_FILE_MAX_BYTES = 16u << 20;
constexpr float CREDITS_INPUT_SPEED = 0.65f;
constexpr float CREDITS_IDLE_SPEED = 0.06f;
constexpr float CREDITS_IDLE_SECONDS = 1.0f;

struct TextFilePage {
  float scroll;     // -20 at start
  float width;      // the canvas scale x "maxWidth"
  char16_t* text;   // heap 4, terminated; null while empty
  int32_t units;    // units before the terminator
  int32_t loaded;   // the file opened
  int32_t size;     // its size in bytes
};

enum TextFileLoadResult : int32_t {
  TEXT_FILE_OK = 0,
  TEXT_FILE_BAD_NAME = 1,  // rooted, drive, "..", empty or null
  TEXT_FILE_TOO_LONG = 2,  // the path would reach 768 characters
  TEXT_FILE_MISSING = 3,   // no entry and no loose file
  TEXT_FILE_TOO_LARGE = 4, // over TEXT_FILE_MAX_BYTES
  TEXT_FILE_NO_MEMORY = 5,
  TEXT_FILE_READ_ERROR = 6,
};

extern float creditsIdleTime;

// Loads the language folder's file `name` into page (its old text freed first).
TextFileLoadResult frontEndTextFileLoad(const char* name, TextFilePage* page);
// Decodes a text file's bytes into page's text (see the top). 1, or 0 without memory.
int32_t textFileDecode(const uint8_t* bytes, uint32_t size, TextFilePage* page);
// The widget's page, or null.
TextFilePage* textFilePageOf(const ClWidget* widget);
// Moves the page by the widget's "pointSize" x "scrollingSpeed" (up: towards -20),
// kept within -20..2600. Nothing without a page.
void textFilePageScroll(ClWidget* widget, int32_t up);

// Frees every page still held (the program's shut-down, after the UI: a widget destroyed
// without its transition out would otherwise keep its page). Returns how many were freed.
int32_t textFilePagesReleaseAll();
// Pages alive now.
int32_t textFilePagesAlive();

void systemInitCredits(ClWidget* self, const UiEventCall* call);
void systemTickCredits(ClWidget* self, const UiEventCall* call);
void systemTextFileTransitionInZANT(ClWidget* self, const UiEventCall* call);
void systemTextFileRenderZANT(ClWidget* self, const UiEventCall* call);
void systemTextFileTransitionOutZANT(ClWidget* self, const UiEventCall* call);
