// Brings memory up (small arenas) around every test of a binary.
#pragma once

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"

namespace testmemory {

constexpr size_t kArenaBytes = 32u << 20;
constexpr size_t kAudioBytes = 1u << 20;

class Environment : public testing::Environment {
public:
  void SetUp() override { ASSERT_EQ(memStartUp(kArenaBytes, kAudioBytes), 1); }
  void TearDown() override { memShutDown(); }
};

inline testing::Environment* const registered = testing::AddGlobalTestEnvironment(new Environment);

} // namespace testmemory
