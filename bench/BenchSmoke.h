// A benchmark's fixed iteration and repetition counts, cut to one when
// TARVO_BENCH_SMOKE is set: ctest runs every benchmark program once that way,
// to see each benchmark run to its end.
#pragma once

#include <cstdlib>

inline int benchSmokeCount(int count) {
  return std::getenv("TARVO_BENCH_SMOKE") ? 1 : count;
}
