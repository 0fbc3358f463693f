// Audio session mapped onto the output device.
#include "platform/audio/AudioSession.h"

#include <algorithm>

#include "platform/audio/AudioController.h"

namespace tarvo {

// Forwards activation to a controller it does not own and passes device events on to registered
// observers. Each observer fills one of three callback slots in a shared list, and each event
// calls only the entries with its slot set. Device loss and return update the flag, then send a
// route change, then an interruption.
bool AudioSession::setActive(bool active, std::string* error) {
  if (!controller_) {
    if (error) *error = "no audio controller";
    return false;
  }
  if (active) return controller_->open(error);
  controller_->close();
  return true;
}

bool AudioSession::isActive() const { return controller_ && controller_->isOpen(); }

AudioSession::ObserverId AudioSession::addInterruptionObserver(std::function<void(Interruption)> fn) {
  // The id is stored before the return statement increments it; ids count up from 1 and are not
  // reused after removal.
  observers_.push_back({nextId_, std::move(fn), nullptr, nullptr});
  return nextId_++;
}

AudioSession::ObserverId AudioSession::addRouteChangeObserver(std::function<void(int)> fn) {
  observers_.push_back({nextId_, nullptr, std::move(fn), nullptr});
  return nextId_++;
}

AudioSession::ObserverId AudioSession::addMediaServicesResetObserver(std::function<void()> fn) {
  observers_.push_back({nextId_, nullptr, nullptr, std::move(fn)});
  return nextId_++;
}

void AudioSession::removeObserver(ObserverId id) {
  std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

// Observers may add or remove observers while being called: iterate over a copy.
void AudioSession::interruption(Interruption type) {
  // An observer removed during this pass is still called from the copy; one added waits for the
  // next event.
  const auto copy = observers_;
  for (const Observer& o : copy)
    if (o.interruption) o.interruption(type);
}

void AudioSession::routeChanged(int reason) {
  const auto copy = observers_;
  for (const Observer& o : copy)
    if (o.route) o.route(reason);
}

void AudioSession::deviceRemoved() {
  // Set before notifying, so observers that ask deviceLost() already see the new state.
  deviceLost_ = true;
  routeChanged(kRouteOldDeviceUnavailable);
  interruption(Interruption::Began);
}

void AudioSession::deviceAdded() {
  deviceLost_ = false;
  routeChanged(kRouteNewDeviceAvailable);
  interruption(Interruption::Ended);
}

void AudioSession::mediaServicesWereReset() {
  const auto copy = observers_;
  for (const Observer& o : copy)
    if (o.reset) o.reset();
}

}  // namespace tarvo
