// Move-only registration handle: cancels its registration once.
#include "platform/foundation/ObserverToken.h"

#include <utility>

namespace tarvo {

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : cancel_(std::exchange(other.cancel_, nullptr)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    cancel_ = std::exchange(other.cancel_, nullptr);
  }
  return *this;
}

void ObserverToken::reset() {
  // Clear first: the cancel function may destroy things that lead back here.
  auto cancel = std::exchange(cancel_, nullptr);
  if (cancel) cancel();
}

}  // namespace tarvo
