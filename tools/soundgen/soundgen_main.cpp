// soundgen: WAV files through libsndfile and the command line.
#include <sndfile.h>

#include <cstdio>
#include <cstring>

#include "tools/soundgen/soundgen.h"
#include "tools/toolsupport/tool_files.h"
#include "tools/toolsupport/tool_folder.h"

namespace soundgen {

bool soundgenWriteWav(const std::string& path, int32_t channels, const std::vector<int16_t>& samples, std::string& error) {
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.samplerate = SOUNDGEN_RATE;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    // With no handle to ask, sf_strerror(nullptr) gives the error of the failed open.
    error = "cannot create " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Only the format and data chunks: nothing that varies between runs.
  sf_command(f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // The samples are interleaved and sf_writef_short counts frames: 96000 stereo samples are 48000
  // frames.
  const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
  const bool wrote = sf_writef_short(f, samples.data(), frames) == frames;
  // The text must be fetched before sf_close, which ends the handle.
  const std::string why = wrote ? std::string() : sf_strerror(f);
  // sf_close stands first in the condition so that the handle is closed even after a short write;
  // a failing close is also an error.
  if (sf_close(f) != 0 || !wrote) {
    error = "cannot write " + path + (why.empty() ? std::string() : ": " + why);
    return false;
  }
  return true;
}

int soundgenMain(int argc, const char* const* argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soundgen RECIPE OUTDIR\n");
    return 2;
  }
  const std::string recipePath = argv[1];
  const std::string outDir = argv[2];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!toolsupport::toolReadFile(recipePath, SOUNDGEN_MAX_RECIPE_BYTES, bytes, error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  // The whole recipe is parsed before the staging folder is begun, so a bad line stops the run
  // before any sound is rendered.
  Recipe recipe;
  if (!soundgenParse(std::string(bytes.begin(), bytes.end()), recipePath, recipe, error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  toolsupport::ClToolStagingFolder staging;
  if (!staging.begin(outDir, "soundgen", error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  double seconds = 0.0;
  // Files go to the staging folder, and commit is reached only when each sound has been rendered
  // and written; the first failure returns before it.
  for (const Sound& sound : recipe.sounds) {
    std::vector<int16_t> samples;
    if (!soundgenRender(sound, recipePath, samples, error) ||
        !soundgenWriteWav(staging.path() + "/" + sound.name + ".wav", sound.channels, samples, error)) {
      std::fprintf(stderr, "soundgen: %s\n", error.c_str());
      return 1;
    }
    // Counts frames, so a stereo sound of 96000 samples adds 1 second, not 2.
    seconds += double(samples.size() / size_t(sound.channels)) / SOUNDGEN_RATE;
  }
  if (!staging.commit(error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("soundgen: %zu sounds, %.1f s, in %s\n", recipe.sounds.size(), seconds, outDir.c_str());
  return 0;
}

}  // namespace soundgen
