// The audio manager: the game's front to the audio engine. It starts the engine over its
// 24 MiB block from heap 7, loads banks from the package, plays events by name, keeps ten
// named volume groups bound to VCAs, holds the master bus and the global audio gain, and
// pauses and resumes sound when the window loses and regains focus.
//
//  - One set of globals, used from the main thread. Until a successful initialize (and
//    after shutdown) every operation but the focus handlers does nothing; the focus
//    handlers always keep their two flags and the emulator host hook.
//  - Event names are Studio-style paths without the "event:/" prefix ("UISelect"); they
//    match the bank's paths in any letter case. A path of 768 or more characters is
//    refused rather than cut, so it can never match another event.
//  - Instances returned to callers are theirs to stop and release (platform/audio/audio.h).
//
// Calling order: initialize (application start-up, before the string tables) ->
// loadMetadataContainer("Master Bank.strings"), loadMetadataContainer("Master Bank") ->
// per frame update -> shutdown.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"

constexpr int32_t AUDIO_VOLUME_GROUP_COUNT = 10;
constexpr int32_t AUDIO_GROUP_NAME_CHARS = 64;
constexpr int32_t AUDIO_GROUP_MASTER = 0;
constexpr int32_t AUDIO_GROUP_MUSIC = 1;
constexpr int32_t AUDIO_GROUP_SFX = 2;
constexpr int32_t AUDIO_GROUP_VOICE = 3;

struct VolumeGroup {
  char name[AUDIO_GROUP_NAME_CHARS];
  float volume;     // 0 .. 1, applied by ClAudioManager::applyVolumes
  float fadeFactor; // 1.0 every frame (nothing lowers it in this system)
  char busPath[AUDIO_PATH_CHARS];
  AudioBus* bus;
  char vcaPath[AUDIO_PATH_CHARS];
  AudioVca* vca;
};

// The instances the focus handlers pause (the three music instances) and silence (the
// splash logo's sound). Their owners (front end, game session) store them here and clear
// them when they release them.
struct AudioFocusInstances {
  AudioInstance inGameMusic;
  AudioInstance characterSelectMusic;
  AudioInstance introMusic;
  AudioInstance movieSound;
};

// The emulator host's side of the focus handlers (installed by the host; all optional).
struct AudioHostFocusHooks {
  int32_t (*running)() = nullptr;            // the machine has been started
  int32_t (*pausedByMenu)() = nullptr;       // the pause menu holds the game
  int32_t (*heldByFrontEnd)() = nullptr;     // the front end's controller check holds it
  void (*pause)() = nullptr;
  void (*resume)() = nullptr;
};

class ClAudioManager {
public:
  // Starts the engine (sink from audioChooseSink) over 24 MiB of heap 7. 1 on success.
  // 0 on failure, after the fatal-message hook showed "Audio initialization error" with
  // the engine's code; the game then runs silent. AUDIO_MUTE_ALL >= 1 sets the global
  // gain to 0.
  static int32_t initialize();
  // Per frame: fade factors back to 1, the engine's update (frame-paced sinks render).
  static void update();
  // Unloads everything, stops the engine, frees its block. Returns 1.
  static int32_t shutdown();

  // Loads "<base>Audio/<name>.bank" from the package; binds the master bus, the groups'
  // buses and VCAs. 1, or 0 for a missing or unreadable entry or a bank the engine refuses
  // (nothing of it is registered).
  static int32_t loadMetadataContainer(const char* name);

  // Plays "event:/" + name once (created, started, released). Nothing for an unknown or
  // too long name.
  static void playEventOneShot(const char* name);
  // Starts "event:/" + name and hands the instance to the caller; no instance when the
  // event is unknown or the start fails.
  static AudioInstance startEventInstance(const char* name);
  // A new, stopped instance of the event with that full path, or no instance.
  static AudioInstance createEventInstance(const char* path);
  // Low-level cues: none exist in this system; hashes the name and returns.
  static void playCue(const char* name);
  // Called with the name of every event playEventOneShot or startEventInstance started
  // (the program's trace). Null turns it off; it survives initialize and shutdown.
  using PlayObserver = void (*)(const char* name);
  static void setPlayObserver(PlayObserver observer);

  // Master bus = global gain; VCAs of groups 1-9 = their group's volume (clamped to
  // [0, 1], NaN as 0). 1, or 0 while no master bus is known (before the banks).
  static int32_t applyVolumes();

  // The window was deactivated or minimised / activated again. The flags follow every
  // call; pausing and resuming happen only on a change of state, so a second loss keeps
  // the volume saved by the first.
  static void pauseForFocusLoss();
  static void resumeForFocusGain();

  // [SECTION] State read by other parts
  static int32_t ready();
  static float globalGain();
  static AudioBus* masterBus();
  static AudioBank* fallbackBank();
  // Row 0-9, null outside.
  static VolumeGroup* volumeGroup(int32_t index);
  static int32_t windowHasFocus(); // read by the UI
  // Clears the window-focus flag alone (the FrontEnd mode's entry); the next activation
  // sets it again. Sound and the host are left as they are.
  static void clearWindowFocusFlag();
  static int32_t keyboardIgnore(); // read by the keyboard
  static AudioFocusInstances& focusInstances();
  static void setHostFocusHooks(const AudioHostFocusHooks& hooks);
};
