/*
 * Picks the width of the vector loops from the processor's AVX2 support, tested once at start, and
 * a process-wide limit that each Limit object sets and later puts back, so nested ones must end in
 * reverse order.
 */
#include "platform/ui/VectorUnits.h"

#include <atomic>

namespace tarvo {
namespace {

const bool kHasAvx2 = [] {
  __builtin_cpu_init();  // this may run before the runtime's own constructors
  return __builtin_cpu_supports("avx2") != 0;
}();

std::atomic<VectorUnits::Width> limit{VectorUnits::Width::Avx2};

}  // namespace

bool VectorUnits::has(Width width) {
  return width == Width::Sse2 || kHasAvx2;
}

VectorUnits::Width VectorUnits::width() {
  return kHasAvx2 && limit.load(std::memory_order_relaxed) == Width::Avx2 ? Width::Avx2 : Width::Sse2;
}

VectorUnits::Limit::Limit(Width width) : before_(limit.exchange(width, std::memory_order_relaxed)) {}

VectorUnits::Limit::~Limit() {
  limit.store(before_, std::memory_order_relaxed);
}

}  // namespace tarvo
