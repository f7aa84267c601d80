// Host entries: calls out of order, null pointers, pad indices, rate trim bounds.
#include "tests/emulator/console/machine/machine_run_fixture.h"

namespace emu::machinetest {
namespace {
} // namespace
} // namespace emu::machinetest
