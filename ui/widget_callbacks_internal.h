// The widget-type and splash callbacks, for the registrars and the tests; no promise to
// anyone else. Calling convention as ui/callbacks.h.
#pragma once

#include <cstdint>

#include "ui/event.h"

// These free functions all take the widget an event runs on and the read-only event call, and
// return nothing, so whatever a callback achieves has to show in the widget or in other state.
// Around them sit a few helpers: a colour fade and an inline alpha replacement, read accessors for
// an open text file, and the hashes under which objects are kept on a widget. The alpha helper
// shifts its argument into the top byte, so uiWithAlpha(0xFF102030, 0x80) gives 0x80102030 and
// bits of alpha above the low eight are lost.
class ClWidget;
// The declaration is enough here because the fade takes only a pointer. Code that touches the
// interpolator's members needs render/colour_interp.h, which ui/widget.h already includes.
struct ColourInterpolator;

// A linear fade from startColour (not the current colour) to endColour over seconds after
// delay; 0 seconds sets the end colour at once.
void uiColourFadeBetween(ColourInterpolator* interp, float seconds, uint32_t startColour, uint32_t endColour, float delay);
// The colour with its alpha byte replaced.
inline uint32_t uiWithAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

// Buttons.
void systemButtonRender(ClWidget* self, const UiEventCall* call);
// The parameter list matches that of the other system callbacks, so one function pointer type can
// hold them; a changed parameter here would no longer fit it. self is not const because a callback
// may write values, while call can only be read through its pointer. Code that calls one directly,
// such as a test, has to supply the UiEventCall itself.
void systemButtonLoad(ClWidget* self, const UiEventCall* call);
void systemButtonLocalizedLoad(ClWidget* self, const UiEventCall* call);
void systemButtonImmediateTransitionIn(ClWidget* self, const UiEventCall* call);
void systemButtonImmediateTransitionOut(ClWidget* self, const UiEventCall* call);
void systemButtonTransitionInFromAlpha(ClWidget* self, const UiEventCall* call);
void systemButtonTransitionOutToAlpha(ClWidget* self, const UiEventCall* call);
void systemButtonGrabFullFocus(ClWidget* self, const UiEventCall* call);
void systemButtonGetFocus(ClWidget* self, const UiEventCall* call);
void systemButtonLoseFocus(ClWidget* self, const UiEventCall* call);
void systemButtonClickSwitch(ClWidget* self, const UiEventCall* call);
void systemDisableButton(ClWidget* self, const UiEventCall* call);
void systemButtonDisableRecursively(ClWidget* self, const UiEventCall* call);
void systemButtonEnableRecursively(ClWidget* self, const UiEventCall* call);
void systemButtonStartHeldEventTimer(ClWidget* self, const UiEventCall* call);
void systemButtonTickHeldEvent(ClWidget* self, const UiEventCall* call);
void systemButtonStopHeldEventTimer(ClWidget* self, const UiEventCall* call);

// Hot spots and tooltips (buttons and images share them).
void systemUnregisterWithMouse(ClWidget* self, const UiEventCall* call);
void systemShowTooltipIfPresent(ClWidget* self, const UiEventCall* call);
void systemHideTooltipIfPresent(ClWidget* self, const UiEventCall* call);
void systemImageRegisterWithMouse(ClWidget* self, const UiEventCall* call);

// Images (and the shared colour callbacks).
void systemImageLoad(ClWidget* self, const UiEventCall* call);
void systemImageInitColor(ClWidget* self, const UiEventCall* call);
void systemImageParams(ClWidget* self, const UiEventCall* call);
void systemDeferredImageLoad(ClWidget* self, const UiEventCall* call);
void systemDeferredImageLoadByName(ClWidget* self, const UiEventCall* call);
void systemImageLocalizedLoad(ClWidget* self, const UiEventCall* call);
void systemDeferredImageLocalizedLoad(ClWidget* self, const UiEventCall* call);
void systemDeferredImageLocalizedLoadByName(ClWidget* self, const UiEventCall* call);
void systemImagePulse(ClWidget* self, const UiEventCall* call);
void systemImageRender(ClWidget* self, const UiEventCall* call);
void systemNonUIImageRender(ClWidget* self, const UiEventCall* call);
void systemImageAutoHideOnZeroAlpha(ClWidget* self, const UiEventCall* call);
void systemImageTransitionInFromAlpha(ClWidget* self, const UiEventCall* call);
void systemImageTransitionOutToAlpha(ClWidget* self, const UiEventCall* call);
void systemImageTransitionOutNoFade(ClWidget* self, const UiEventCall* call);
void systemImageEnableRecursively(ClWidget* self, const UiEventCall* call);
void systemImageDisableRecursively(ClWidget* self, const UiEventCall* call);

// Windows and scroll areas.
void systemWindowRender(ClWidget* self, const UiEventCall* call);
void systemWindowGetPointer(ClWidget* self, const UiEventCall* call);
void systemWindowLosePointer(ClWidget* self, const UiEventCall* call);
void systemWindowRegisterWithPointer(ClWidget* self, const UiEventCall* call);
void systemWindowUnregisterWithPointer(ClWidget* self, const UiEventCall* call);
void systemRegisterScrollFingerArea(ClWidget* self, const UiEventCall* call);
void systemScrollFingerPushOnWindowStackForChildRender(ClWidget* self, const UiEventCall* call);
void systemScrollFingerNothing(ClWidget* self, const UiEventCall* call);

// Texts and text files.
void systemTextRender(ClWidget* self, const UiEventCall* call);
void systemTextLoad(ClWidget* self, const UiEventCall* call);
void systemTextDisableRecursively(ClWidget* self, const UiEventCall* call);
void systemTextEnableRecursively(ClWidget* self, const UiEventCall* call);
void systemTextTransitionInFromAlpha(ClWidget* self, const UiEventCall* call);
void systemTextTransitionOutToAlpha(ClWidget* self, const UiEventCall* call);
void systemTextFileRender(ClWidget* self, const UiEventCall* call);
void systemTextFileTransitionIn(ClWidget* self, const UiEventCall* call);
void systemTextFileTransitionOut(ClWidget* self, const UiEventCall* call);
void systemTextFileScrollUp(ClWidget* self, const UiEventCall* call);
void systemTextFileScrollDown(ClWidget* self, const UiEventCall* call);

// Text files over this size are refused.
constexpr uint32_t UI_TEXT_FILE_MAX_BYTES = 16u << 20;
// The state of an open text-file widget (its "vars" pointer).
struct UiTextFileState;
// UiTextFileState is incomplete in this header, so code outside its definition can hold a pointer
// to it but not read its fields; this and the next two functions are the way to ask about it. A
// const widget is enough, since ClWidget::getPtr is const.
int32_t uiTextFileLineCount(const ClWidget* widget);
// The text comes back as char16_t units without a length. A caller that stores a line through
// setWideStringByHash keeps at most its first 255 units.
const char16_t* uiTextFileLine(const ClWidget* widget, int32_t line);
float uiTextFileScroll(const ClWidget* widget);

// Texture animations.
void systemAnimRender(ClWidget* self, const UiEventCall* call);
void systemDeleteTexAnimObj(ClWidget* self, const UiEventCall* call);
void systemCreateTexAnimObj(ClWidget* self, const UiEventCall* call);
void systemSetCumulRenderingOn(ClWidget* self, const UiEventCall* call);

// Splash screens.
void systemSplashTransitionIn(ClWidget* self, const UiEventCall* call);
void systemSplashTransitionOutToColor(ClWidget* self, const UiEventCall* call);
void systemSplashTransitionInFromColor(ClWidget* self, const UiEventCall* call);
void systemSplashSkip(ClWidget* self, const UiEventCall* call);
void systemSplashCheckForSkip(ClWidget* self, const UiEventCall* call);
void systemDemoOrNotSplashCheckForSkip(ClWidget* self, const UiEventCall* call);

// The pointer keys kept with setPtr.
constexpr int32_t UI_PTR_ANIM_OBJ = nameHash("AnimObjKey");
// The pointer table is separate from the value map: setIntByHash with this same hash would make or
// change a value cell and leave the pointer alone. setPtr overwrites the old pointer without
// freeing what it points to, so the code that replaces or clears the entry must deal with the old
// object first.
constexpr int32_t UI_PTR_VARS = nameHash("vars");
// Setting this key to null and never setting it look the same through getPtr, which gives null for
// both. The entry itself stays in the table after a null, and the next setPtr reuses it.
constexpr int32_t UI_PTR_TEXTURE_OVERRIDE = nameHash("TEXTURE_OVERRIDE");
