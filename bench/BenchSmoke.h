// A benchmark's fixed iteration and repetition counts, cut to one when
// TARVO_BENCH_SMOKE is set: ctest runs every benchmark program once that way,
// to see each benchmark run to its end.
#pragma once

#include <cstdlib>

inline int benchSmokeCount(int count) {
  return std::getenv("TARVO_BENCH_SMOKE") ? 1 : count;
}

// A measurement's wall time, cut to a moment in that run: the smoke run sees
// the benchmark through, its figures are not read.
inline double benchSmokeSeconds(double seconds) {
  return std::getenv("TARVO_BENCH_SMOKE") ? 0.2 : seconds;
}
