// The benchmarks' waits on the main run loop: for a stretch of wall time, or
// until what they wait for has happened (bounded, so that a scene that never
// comes ends the wait and the benchmark says so).
#pragma once

#include <algorithm>
#include <chrono>

#include "platform/foundation/RunLoop.h"

// Runs the main run loop for `seconds` of wall time.
inline void runLoopFor(double seconds) {
  auto& loop = tarvo::RunLoop::main();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
    loop.runOnce(std::chrono::duration<double>(end - now).count());
}

// Runs the main run loop until `done()` holds, at most `limit` seconds;
// returns whether it held.
template <class Done>
bool runLoopUntil(Done done, double limit) {
  auto& loop = tarvo::RunLoop::main();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // Short turns: what is waited for may come from a notification or a
    // timer as well as from input.
    loop.runOnce(std::min(0.05, std::chrono::duration<double>(end - now).count()));
  }
  return true;
}
