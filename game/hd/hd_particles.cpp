// Particles (drifting paper on stage 1, rain with splash waves on stage 3) and the hit
// effects that start controller rumble for the player involved.
#include <cmath>

#include "foundation/random/random.h"
#include "game/hd/hd_internal.h"
#include "game/session/session.h"
#include "game/zv_ram.h"
#include "media/input/rumble.h"

namespace hd {

namespace {

// Simulates drifting paper and rain, and keeps the hit effects that start controller rumble.
// hdUpdateParticles spawns for the current stage, culls and then moves the particles;
// hdDrawParticles moves the same records again and pushes them into the shared sprite list. The
// timers and the remembered stage carry spawning from one call to the next. Hit effects live in a
// separate list, where a running blockTime mutes later rumbles until hdUpdateEffects has counted
// it down.
GrowArray<HdParticle> particles{};
GrowArray<HdEffect> effects{};
float paperTimer = 0.0f;
float rainTimer = 0.0f;
int32_t rememberedStage = -1;

constexpr int32_t kParticleLimit = 100;

// A draw of the shared stream as a float in [0, 1).
float unitDraw() { return float(randomNextWord()) * 0x1p-32f; }

void push(const HdParticle& p) { growArrayPush(&particles, p); }

void spawnPaper(float sx, float sy) {
  HdParticle p{};
  // Screen x is stage x plus the scroll, so -sx - 60 starts the paper about 21 units left of the
  // wide picture, out of sight.
  p.x = -sx - 60.0f;
  p.y = sy + 140.0f + unitDraw() * 112.0f;
  p.z = 30.0f + unitDraw() * 130.0f;
  p.kind = randomInt(3);
  if (randomInt(101) > 90) p.kind = 3;
  push(p);
}

void spawnRain(float sy) {
  HdParticle p{};
  const float s = 0.6f + unitDraw() * 0.6f;
  p.vx = -80.0f * s;
  p.vz = -160.0f * s;
  p.z = 260.0f + unitDraw() * 40.0f;
  p.y = sy + 148.0f + unitDraw() * 112.0f;
  // t is the drop's place in the 112-unit depth band, and the x range widens with it: at y = sy +
  // 204, t is 0.5 and x falls between 180 and 665.
  const float t = (p.y - (sy + 148.0f)) / 112.0f;
  const float lo = 280.0f * (1.0f - t) + 80.0f * t, hi = 560.0f * (1.0f - t) + 770.0f * t;
  p.x = lo + unitDraw() * (hi - lo);
  p.kind = randomInt(101) > 70 ? 5 : 4;
  push(p);
}

void clearList(GrowArray<HdParticle>* list) {
  list->count = 0;
  list->first = list->last = nullptr;
}

// Frames count from 1 and wrap after n: with n = 3 and d = 0.2, age 0.45 gives frame 3 and age
// 0.65 gives frame 1 again.
int32_t ageFrame(float age, int32_t n, float d) { return int32_t(int64_t(age / d) % n) + 1; }

} // namespace

GrowArray<HdParticle>& hdParticles() { return particles; }
GrowArray<HdEffect>& hdEffects() { return effects; }

void hdParticlesReset() {
  paperTimer = rainTimer = 0.0f;
  // Forgetting the stage makes the next update see a change and clear the particle list; the
  // effects are not touched.
  rememberedStage = -1;
}

void hdUpdateParticles() {
  const uint8_t* ram = hdRam();
  const float dt = hdDt();
  const int32_t stage = hdStageNumber();
  const float sx = float(zv::zvRamSingle(ram, zv::ZV_SCROLL_X)), sy = float(zv::zvRamSingle(ram, zv::ZV_SCROLL_Y));
  if (stage != rememberedStage) clearList(&particles);
  if (stage == 1) {
    paperTimer -= dt;
    // A full list zeroes the timer, so no spawn debt builds up while it stays full. The limit is
    // tested once per update, so the loop below can pass it by a few.
    if (particles.count >= kParticleLimit) {
      paperTimer = 0.0f;
    } else {
      while (paperTimer < 0.0f) {
        spawnPaper(sx, sy);
        paperTimer += 0.05f + unitDraw() * 30.01f;
      }
    }
  } else if (stage == 3) {
    rainTimer -= dt;
    if (particles.count >= kParticleLimit) {
      rainTimer = 0.0f;
    } else {
      while (rainTimer < 0.0f) {
        spawnRain(sy);
        rainTimer += 0.005f + unitDraw() * 0.025f;
      }
    }
  }
  rememberedStage = stage;
  int32_t kept = 0;
  for (int32_t i = 0; i < particles.count; ++i) {
    const HdParticle& p = particles.data[i];
    // The height is part of the test because y - z is what gets drawn. A new raindrop is at least
    // at sy + 148 - 300 = sy - 152, so it survives the cull that follows its spawn.
    const bool out = p.x < -sx - 200.0f || p.x > 200.0f - sx + 320.0f || p.y - p.z < sy - 200.0f || p.y - p.z > sy + 200.0f + 224.0f;
    if (!out) particles.data[kept++] = p;
  }
  particles.count = kept;
  particles.first = kept ? particles.data : nullptr;
  particles.last = kept ? particles.data + kept - 1 : nullptr;
  const double t = hdTime();
  for (int32_t i = 0; i < particles.count; ++i) {
    HdParticle& p = particles.data[i];
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.z += p.vz * dt;
    if (p.z < 0.0f) p.z = 0.0f;
    if (p.kind <= 3) {
      // The y factor gives neighbouring papers very different phases. vx stays between 5 and 95,
      // so paper drifts right, while vz swings between -33 and 27.
      const float c = float(double(p.x) * 0.1 + t + double(p.y) * 111.11);
      p.vz = std::sin(c) * 30.0f - 3.0f;
      p.vx = std::cos(c) * 45.0f + 50.0f;
    } else if (p.kind <= 5) {
      if (p.z <= 0.0f) p.kind = 6, p.age = 0.0f, p.vx = 0.0f;
    } else if (p.age >= 0.6f) {
      p.x += 10000.0f; // the next cull takes it
    }
  }
}

void hdDrawParticles() {
  const float dt = hdDt();
  for (int32_t i = 0; i < particles.count; ++i) {
    HdParticle& p = particles.data[i];
    p.age += dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.z += p.vz * dt; // no floor clamp: a wave shows one frame's fall below the line
    const AtlasEntryRef* image = nullptr;
    switch (p.kind) {
      case 0: image = hdFindImage("paper1-%d", ageFrame(p.age, 20, 0.1f)); break;
      case 1: image = hdFindImage("paper2-%d", ageFrame(p.age, 20, 0.1f)); break;
      case 2: image = hdFindImage("paper3-%d", ageFrame(p.age, 13, 0.1f)); break;
      case 3: image = hdFindImage("paper4-%d", ageFrame(p.age, 10, 0.2f)); break;
      case 4: image = hdFindImage("rain-drop1"); break;
      case 5: image = hdFindImage("rain-drop2"); break;
      default: image = hdFindImage("rain-wave%d", ageFrame(p.age, 3, 0.2f)); break;
    }
    // The key uses the actors' scale of 16 per floor unit; the extra 100 sorts a particle as if it
    // stood 6.25 units nearer the viewer.
    hdPushSprite(HdSprite{int32_t(p.y * 16.0f + 100.0f), 99, 0, 99, image, p.kind == 1 ? p.x + 0.5f : p.x, p.y - p.z, p.z, 0});
  }
}

void hdAddPlayerEffect(int32_t n) {
  const uint8_t* ram = hdRam();
  const uint32_t u = uint32_t(n);
  int32_t player = -1;
  if (n == 0 || n == gameSessionPairs.player1EngagedSlot) player = 0;
  else if (n == 1 || n == gameSessionPairs.player2EngagedSlot) player = 1;
  const int32_t device = player >= 0 ? gamePlayerInputSlot(player) : -1;
  HdEffect e{n, float(zv::zvRamObject(ram, u, zv::ZV_OBJ_X)), float(zv::zvRamObject(ram, u, zv::ZV_OBJ_Y)),
             zv::zvRamObject(ram, u, zv::ZV_OBJ_ACTION_STATE), 0.1f, 0.2f, 0.0f, 0};
  const float f = (zv::zvRamObject(ram, u, zv::ZV_OBJ_ANIM2) & 1) ? 1.0f : -1.0f;
  int32_t preset = -1;
  bool strong = false;
  switch (e.state) {
    case 0: case 32: case 160: break;
    case 2: case 10: case 130: case 133: case 136: case 138: case 139: case 162: case 170:
      e.y -= 64.0f;
      e.x += 20.0f * f;
      e.flag = 1;
      preset = 1;
      break;
    case 8: case 129: case 132: case 196: case 197:
      // The last matching slot sets preset and blockTime, but strong stays set once a slot of type
      // 6, 7 or 8 has matched.
      for (uint32_t m = 2; m < 8; ++m) {
        const int32_t target = zv::zvRamObject(ram, m, zv::ZV_OBJ_TARGET_A);
        if (target != 0xEF && target != 0xF0) continue;
        const int32_t type = (zv::zvRamObject(ram, m, zv::ZV_OBJ_TYPE2) & 0xFF) / 2;
        if (type == 6 || type == 7 || type == 8) {
          preset = 5;
          e.blockTime = 0.0f;
          strong = true;
        } else {
          preset = 3;
          e.blockTime = 4.0f;
        }
      }
      break;
    default: preset = 1; break;
  }
  if (!strong) {
    // An effect still blocking mutes this one, unless it is strong.
    for (int32_t i = 0; i < effects.count; ++i) {
      if (effects.data[i].blockTime > 0.0f) {
        preset = -1;
        break;
      }
    }
  }
  // A muted hit must not prolong the block, so its record goes in with no time left and the next
  // hdUpdateEffects drops it.
  if (preset < 0) e.blockTime = 0.0f;
  // A record whose growth fails is lost; its rumble still starts.
  growArrayPush(&effects, e);
  if (preset >= 0 && hdRumbleAllowed() && device != -1) rumbleStart(device, preset);
}

void hdUpdateEffects() {
  const float dt = hdDt();
  int32_t kept = 0;
  for (int32_t i = 0; i < effects.count; ++i) {
    HdEffect e = effects.data[i];
    e.blockTime -= dt;
    e.secondTime -= dt;
    e.age += dt;
    // Only blockTime decides survival; secondTime and age are merely advanced.
    if (e.blockTime > 0.0f) effects.data[kept++] = e;
  }
  effects.count = kept;
  effects.first = kept ? effects.data : nullptr;
  effects.last = kept ? effects.data + kept - 1 : nullptr;
}

} // namespace hd
