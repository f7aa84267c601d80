// The corrupt-image exit of the foundation's parsers (see byte_reader.h).
#include "foundation/containers/byte_reader.h"

namespace {
thread_local const char* tLastCorruption = "";
} // namespace

bool byteReaderCorrupt(const char* why) {
  tLastCorruption = why ? why : "";
  return false;
}

const char* byteReaderLastCorruption() { return tLastCorruption; }
