/*
 * Parses a text timeline of key and controller events and replays it through a keyboard and a set
 * of pads that stand in for real devices. parse checks the whole text while tracking which handles
 * are connected, and publishes the events only if every line passes. In the replay each keyboard
 * read starts a new frame: beginFrame advances the counter and hands the due events to the
 * keyboard or the pads, so the keyboard has to be read before the pads. Vibration and light
 * commands are recorded with the frame number instead of reaching a device.
 */
#include "platform/input/input_script.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/input/key_codes.h"

// [SECTION] Parser

namespace {

struct TypeName {
  const char* name;
  SDL_GameControllerType type;
};

constexpr TypeName kTypeNames[] = {
    {"unknown", SDL_CONTROLLER_TYPE_UNKNOWN},
    {"xbox360", SDL_CONTROLLER_TYPE_XBOX360},
    {"xboxone", SDL_CONTROLLER_TYPE_XBOXONE},
    {"ps3", SDL_CONTROLLER_TYPE_PS3},
    {"ps4", SDL_CONTROLLER_TYPE_PS4},
    {"nintendo_switch_pro", SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
    {"virtual", SDL_CONTROLLER_TYPE_VIRTUAL},
    {"ps5", SDL_CONTROLLER_TYPE_PS5},
    {"amazon_luna", SDL_CONTROLLER_TYPE_AMAZON_LUNA},
    {"google_stadia", SDL_CONTROLLER_TYPE_GOOGLE_STADIA},
    {"nvidia_shield", SDL_CONTROLLER_TYPE_NVIDIA_SHIELD},
    {"nintendo_switch_joycon_left", SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT},
    {"nintendo_switch_joycon_right", SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT},
    {"nintendo_switch_joycon_pair", SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR},
};

// The longest event has 5 words; the spare room lets a line with a few words too many fail with
// its event's usage text.
constexpr int32_t kMaxTokens = 8;

// Splits a line (comment removed) into at most kMaxTokens words; returns the count, or
// kMaxTokens + 1 when there are more.
int32_t splitWords(std::string& line, const char* words[kMaxTokens]) {
  // A '#' starts a comment even inside a word.
  if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
  int32_t n = 0;
  char* p = line.data();
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    if (!*p) break;
    if (n == kMaxTokens) return kMaxTokens + 1;
    // Words are pointers into line, cut apart by writing terminators over the blanks, so they last
    // only while line stays unchanged. "12 button 1 a down # jump" gives 5 words.
    words[n++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\v' && *p != '\f') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

// strtoll would take a sign, so it is refused up front. A word without digits leaves end at its
// first character and fails on *end; overflow shows in errno, which is cleared first because
// success does not reset it.
bool parseFrame(const char* word, int64_t* out) {
  if (!word[0] || word[0] == '-' || word[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word, &end, 10);
  if (errno || *end) return false;
  *out = v;
  return true;
}

// Base 0 accepts decimal, hex and octal: 0x10 is 16, 010 is 8. A minus is refused because strtoull
// would turn -1 into all ones.
bool parseHandle(const char* word, ControllerHandle* out) {
  if (!word[0] || word[0] == '-' || word[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word, &end, 0);
  if (errno || *end) return false;
  *out = v;
  return true;
}

bool parseInt(const char* word, int32_t* out) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word, &end, 10);
  // long may be wider than 32 bits, so the range is tested before the cast.
  if (errno || !word[0] || *end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool parseUpDown(const char* word, int32_t* out) {
  if (std::strcmp(word, "down") == 0) {
    *out = 1;
    return true;
  }
  if (std::strcmp(word, "up") == 0) {
    *out = 0;
    return true;
  }
  return false;
}

// Tracks which handles the script has connected, to catch a 17th pad and events for
// pads that are not there.
struct ConnectedSet {
  ControllerHandle handles[CONTROLLER_MAX] = {};
  int32_t count = 0;
  int32_t find(ControllerHandle h) const {
    for (int32_t i = 0; i < count; ++i)
      if (handles[i] == h) return i;
    return -1;
  }
};

} // namespace

bool ClInputScript::parse(const char* text, size_t size, const char* fileName, bool toolWords, std::string* error) {
  // Cleared before any check and filled only at the end: after a failure the object holds no
  // events, neither old nor partial ones.
  events_.clear();
  std::vector<InputScriptEvent> events;
  ConnectedSet connected;
  int32_t lineNumber = 0;
  size_t at = 0;
  const auto fail = [&](const char* what) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, ":%d: ", lineNumber);
    *error = std::string(fileName ? fileName : "script") + prefix + what;
    return false;
  };
  while (at < size) {
    ++lineNumber;
    size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    size_t length = end - at;
    if (length > 0 && text[at + length - 1] == '\r') --length;
    if (length > static_cast<size_t>(INPUT_SCRIPT_LINE_CHARS)) return fail("line over 1023 characters");
    std::string line(text + at, length);
    at = end < size ? end + 1 : end;
    // splitWords stops at a NUL, so whatever follows one would go unread without this test.
    if (line.find('\0') != std::string::npos) return fail("NUL byte in the line");

    const char* w[kMaxTokens] = {};
    const int32_t n = splitWords(line, w);
    // Blank and comment-only lines give no event but still count in lineNumber.
    if (n == 0) continue;
    if (n > kMaxTokens) return fail("too many words");
    InputScriptEvent e{};
    e.line = lineNumber;
    if (!parseFrame(w[0], &e.frame)) return fail("expected a frame number");
    // Equal frames are allowed and keep their file order. beginFrame stops at the first event that
    // is not yet due, so the list has to be sorted.
    if (!events.empty() && e.frame < events.back().frame) return fail("frame lower than the line before");
    if (n < 2) return fail("expected an event word after the frame");
    const char* word = w[1];

    const auto needHandle = [&](const char* handleWord) -> const char* {
      if (!parseHandle(handleWord, &e.handle)) return "expected a controller handle";
      if (e.handle == 0 || e.handle == CONTROLLER_HANDLE_ALL) return "handle 0 and all-ones address no controller";
      return nullptr;
    };

    if (std::strcmp(word, "connect") == 0) {
      if (n != 3 && n != 4) return fail("connect HANDLE [TYPE]");
      if (const char* what = needHandle(w[2])) return fail(what);
      e.kind = INPUT_SCRIPT_CONNECT;
      e.code = SDL_CONTROLLER_TYPE_UNKNOWN;
      if (n == 4) {
        bool known = false;
        for (const TypeName& t : kTypeNames)
          if (std::strcmp(t.name, w[3]) == 0) {
            e.code = t.type;
            known = true;
          }
        if (!known) return fail("unknown controller type");
      }
      // These two tests and needHandle match the refusals in addPad, so a connect accepted here
      // also succeeds in the replay.
      if (connected.find(e.handle) >= 0) return fail("handle already connected");
      if (connected.count >= CONTROLLER_MAX) return fail("a 17th connected pad");
      connected.handles[connected.count++] = e.handle;
    } else if (std::strcmp(word, "disconnect") == 0) {
      if (n != 3) return fail("disconnect HANDLE");
      if (const char* what = needHandle(w[2])) return fail(what);
      e.kind = INPUT_SCRIPT_DISCONNECT;
      const int32_t i = connected.find(e.handle);
      if (i < 0) return fail("handle not connected");
      // The last handle fills the gap: 5, 7, 9 without 5 become 9, 7. Order does not matter here,
      // since the set only answers whether a handle is connected.
      connected.handles[i] = connected.handles[--connected.count];
    } else if (std::strcmp(word, "button") == 0) {
      if (n != 5) return fail("button HANDLE NAME down|up");
      if (const char* what = needHandle(w[2])) return fail(what);
      e.kind = INPUT_SCRIPT_BUTTON;
      e.code = SDL_GameControllerGetButtonFromString(w[3]);
      // The number later indexes PadState::buttons, so an unknown name has to stop here.
      if (e.code == SDL_CONTROLLER_BUTTON_INVALID) return fail("unknown button name");
      if (!parseUpDown(w[4], &e.arg)) return fail("expected down or up");
      if (connected.find(e.handle) < 0) return fail("handle not connected");
    } else if (std::strcmp(word, "axis") == 0) {
      if (n != 5) return fail("axis HANDLE NAME VALUE");
      if (const char* what = needHandle(w[2])) return fail(what);
      e.kind = INPUT_SCRIPT_AXIS;
      e.code = SDL_GameControllerGetAxisFromString(w[3]);
      if (e.code == SDL_CONTROLLER_AXIS_INVALID) return fail("unknown axis name");
      char* stop = nullptr;
      errno = 0;
      e.value = std::strtof(w[4], &stop);
      // NaN would pass both range comparisons, as each is false for it; isfinite is what refuses
      // it.
      if (errno || *stop || !std::isfinite(e.value) || e.value < -1.0f || e.value > 1.0f)
        return fail("expected an axis value from -1 to 1");
      if (connected.find(e.handle) < 0) return fail("handle not connected");
    } else if (std::strcmp(word, "key") == 0) {
      if (n != 4) return fail("key SCANCODE-NAME down|up");
      e.kind = INPUT_SCRIPT_KEY;
      // SDL's names may hold blanks ("Left Shift"); the script writes them with '_'.
      std::string keyName(w[2]);
      for (char& c : keyName)
        if (c == '_') c = ' ';
      e.code = SDL_GetScancodeFromName(keyName.c_str());
      if (e.code == SDL_SCANCODE_UNKNOWN) return fail("unknown scancode name");
      if (!parseUpDown(w[3], &e.arg)) return fail("expected down or up");
    } else if (toolWords && std::strcmp(word, "actionset") == 0) {
      if (n != 3 || !parseInt(w[2], &e.code) || e.code < 0 || e.code > 2) return fail("actionset 0|1|2");
      e.kind = INPUT_SCRIPT_ACTIONSET;
    } else if (toolWords && std::strcmp(word, "rumble") == 0) {
      if (n != 4 || !parseInt(w[2], &e.code) || !parseInt(w[3], &e.arg)) return fail("rumble SLOT PRESET");
      e.kind = INPUT_SCRIPT_RUMBLE;
    } else if (toolWords && std::strcmp(word, "holdoff") == 0) {
      if (n != 2) return fail("holdoff takes no value");
      e.kind = INPUT_SCRIPT_HOLDOFF;
    } else {
      return fail("unknown word");
    }
    events.push_back(e);
  }
  events_ = std::move(events);
  return true;
}

bool ClInputScript::load(const char* path, bool toolWords, std::string* error) {
  events_.clear();
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    *error = std::string(path) + ": cannot read";
    return false;
  }
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  // fread returns 0 both at the end and on an error, so ferror has to tell them apart, and it must
  // be asked before fclose ends the use of f.
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    *error = std::string(path) + ": cannot read";
    return false;
  }
  return parse(text.data(), text.size(), path, toolWords, error);
}

// [SECTION] Scripted devices

class ClScriptedInput::Keyboard final : public ClKeyboardBackend {
public:
  explicit Keyboard(ClScriptedInput* owner) : owner_(owner) {}
  int32_t open() override {
    // Without a script there is no keyboard: open reports 0 and apply drops the keys.
    opened_ = owner_->script_ != nullptr;
    return opened_ ? 1 : 0;
  }
  KeyReadResult read(KeyEvent* out, int32_t max, int32_t* count) override {
    // Drives the whole replay, pads included; a second read in the same frame would move the
    // script on by one more.
    owner_->beginFrame();
    return queue.read(out, max, count);
  }
  int32_t capsLock() override { return capsLock_ ? 1 : 0; }
  void close() override {
    opened_ = false;
    queue.clear();
  }
  void apply(const InputScriptEvent& e) {
    // Keys that fall due while the keyboard is closed are used up and lost, not saved for later.
    if (!opened_) return;
    queue.push({inputScanCodeFromSdl(e.code), static_cast<uint8_t>(e.arg ? 0x80 : 0)});
    // Caps Lock toggles on each press, as the keyboard's own lock does.
    if (e.code == SDL_SCANCODE_CAPSLOCK && e.arg) capsLock_ = !capsLock_;
  }
  ClKeyEventQueue queue;

private:
  ClScriptedInput* owner_;
  bool opened_ = false;
  bool capsLock_ = false;
};

// Uses the base class's pad list and mapping unchanged; only the source of the state and the
// target of the commands are replaced.
class ClScriptedInput::Pads final : public ClPadControllerBackend {
public:
  explicit Pads(ClScriptedInput* owner) : owner_(owner) {}
  // The frame's pad events were applied by its key read.
  void runFrame() override {}
  void apply(const InputScriptEvent& e) {
    // e.code was already checked by parse as a type, button or axis number. Events of the tool
    // words end in default and change nothing.
    switch (e.kind) {
    case INPUT_SCRIPT_CONNECT: addPad(e.handle, e.code, nullptr); break;
    case INPUT_SCRIPT_DISCONNECT: removePad(e.handle); break;
    case INPUT_SCRIPT_BUTTON:
      if (PadState* p = findPad(e.handle)) p->buttons[e.code] = static_cast<uint8_t>(e.arg);
      break;
    case INPUT_SCRIPT_AXIS:
      if (PadState* p = findPad(e.handle)) p->axes[e.code] = e.value;
      break;
    default: break;
    }
  }

protected:
  // A command to all controllers adds one record per connected pad.
  void sendVibration(PadState& pad, uint16_t left, uint16_t right) override {
    owner_->vibrations_.push_back({owner_->frame_, pad.handle, left, right});
  }
  void sendLed(PadState& pad, uint8_t red, uint8_t green, uint8_t blue) override {
    owner_->lights_.push_back({owner_->frame_, pad.handle, red, green, blue});
  }

private:
  ClScriptedInput* owner_;
};

// Both devices keep a pointer to this object, so it must stay at one address. The script is not
// owned and has to outlive the replay.
ClScriptedInput::ClScriptedInput(const ClInputScript* script)
    : script_(script), keyboard_(new Keyboard(this)), pads_(new Pads(this)) {}

ClScriptedInput::~ClScriptedInput() {
  delete keyboard_;
  delete pads_;
}

ClKeyboardBackend* ClScriptedInput::keyboard() { return keyboard_; }
ClControllerBackend* ClScriptedInput::controllers() { return pads_; }

// Only the records go; the frame counter and the cursor keep their place in the script.
void ClScriptedInput::clearRecords() {
  vibrations_.clear();
  lights_.clear();
}

void ClScriptedInput::beginFrame() {
  ++frame_;
  if (!script_) return;
  const std::vector<InputScriptEvent>& events = script_->events();
  // With events at frames 3, 3 and 5, frame 3 applies the first two in file order and leaves the
  // cursor on the third until frame 5. Testing with <= also picks up events whose frame has
  // already passed.
  while (cursor_ < events.size() && events[cursor_].frame <= frame_) {
    const InputScriptEvent& e = events[cursor_++];
    if (e.kind == INPUT_SCRIPT_KEY) {
      keyboard_->apply(e);
    } else {
      pads_->apply(e);
    }
  }
}
