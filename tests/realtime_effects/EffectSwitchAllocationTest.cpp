// Switching effects, changing their parameters and resetting them from the main
// thread while a render thread runs the engine: the render thread allocates
// nothing. Global operator new is replaced in this test program to count the
// allocations made by threads that mark themselves as render threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "audioengine/EngineFixture.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/FakeEffectSlots.h"
#include "audioengine/engine/EffectReturns.h"

namespace {
// Each thread has its own copy, false at first, so allocations by the main thread and the test
// framework are not counted.
thread_local bool t_renderThread = false;
std::atomic<long> g_renderAllocations{0};

// A request for zero bytes asks malloc for one, because malloc(0) may return null, which would be
// thrown here as bad_alloc.
void* countedAlloc(std::size_t size) {
  if (t_renderThread) g_renderAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return countedAlloc(size);
}
void* operator new[](std::size_t size) {
  return countedAlloc(size);
}
// The nothrow forms count for themselves instead of calling countedAlloc: its bad_alloc would
// leave a noexcept function and end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_renderThread) g_renderAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (t_renderThread) g_renderAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
// Every replaced form of new takes its memory from malloc, so each delete must hand it back with
// free.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

using enginetest::ramp;

class EffectSwitching : public enginetest::EngineTest {};

TEST_F(EffectSwitching, RenderThreadAllocatesNothing) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  FakeEffectSlots slots;
  slots.slots[0].isOn = true;
  slots.slots[1].isOn = true;
  EffectController controller;
  controller.setSlotSource(&slots);
  controller.updateWithSession();
  EffectReturns returns(e, controller, &slots);
  e.setEffectReturnRenderer(&returns);

  std::atomic<bool> stop{false};
  std::atomic<long> cycles{0};
  // Allocated before the render thread marks itself, so the buffers are not part of the count.
  tarvo::AudioBuffers out(512);
  tarvo::OfflineAudioBackend* backend = e.offlineBackend();
  std::thread render([&] {
    t_renderThread = true;
    while (!stop.load()) {
      backend->pull(out);
      cycles.fetch_add(1);
    }
    // Cleared before the thread winds down, so that only the pull loop is measured.
    t_renderThread = false;
  });

  for (int round = 0; round < 3; ++round) {
    for (int f = 0; f < EffectController::kEffectCount; ++f) {
      for (int slot = 0; slot < 2; ++slot) {
        // Over f, each slot goes through every effect once a round, slot 1 five places ahead of
        // slot 0.
        controller.setEffectWithFilter(slot, (f + slot * 5) % EffectController::kEffectCount);
        // The remainder of 11 keeps the value between 0 and 1 in tenths: f = 1 in round 0 gives
        // 0.7, f = 3 in round 1 gives 22 % 11 = 0.
        controller.setEffectParamX(slot, static_cast<float>((f * 7 + round) % 11) / 10.0f);
        controller.setEffectParamY(slot, static_cast<float>((f * 3 + round) % 11) / 10.0f);
        controller.setEffectDryWet(slot, 0.5f + 0.5f * static_cast<float>(round % 2));
        controller.setEffectOn(slot, true);
      }
      // For f = 0, 4, 8 and so on, the cycles waited for below run after a reset that follows the
      // new settings.
      if (f % 4 == 0) controller.reset();
      e.playSound(0, 1, 1, 1, 0.5f, true, true);
      // Let the render thread run a few cycles with this configuration.
      const long target = cycles.load() + 3;
      while (cycles.load() < target) std::this_thread::yield();
    }
    controller.updateWithSession();
  }
  stop = true;
  // The renderer is a local object, so it is detached only once no pull can be using it.
  render.join();
  e.setEffectReturnRenderer(nullptr);
  // Shows that the render loop really ran, without which zero allocations would prove nothing.
  EXPECT_GT(cycles.load(), 100);
  EXPECT_EQ(g_renderAllocations.load(), 0);
}
