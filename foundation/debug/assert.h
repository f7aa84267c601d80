// PM_ASSERT and its replaceable handler, for every layer of the program: see
// platform/assert.h (it lives there because the platform layer, below the foundation, uses
// it too).
#pragma once

#include "platform/assert.h"
