// Move-only handle of a registration (a notification observer): the
// registration ends when the token is destroyed or reset(). A token that has
// been moved from, or default-constructed, holds nothing.
#pragma once

#include <functional>

namespace tarvo {

class ObserverToken {
 public:
  ObserverToken() = default;
  // `cancel` ends the registration; it is called at most once.
  explicit ObserverToken(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~ObserverToken() { reset(); }

  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  // Ends the registration now; the token then holds nothing.
  void reset();
  bool active() const { return static_cast<bool>(cancel_); }
  explicit operator bool() const { return active(); }

 private:
  std::function<void()> cancel_;
};

}  // namespace tarvo
