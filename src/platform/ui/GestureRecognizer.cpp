// Recognizer state machine shared by the long-press and pan recognizers.
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace tarvo {

// Tracked touches stay in touches_ here, and later events still reach forget(), which clears the
// list.
void GestureRecognizer::setEnabled(bool e) {
  enabled_ = e;
  // Switched off during its touches, it lets them go: what it took ends, what it watched fails.
  if (!e && isActive())
    setState(State::Cancelled);
  else if (!e && !touches_.empty())
    fail();
}

Point GestureRecognizer::locationInView(const View* v) const {
  return lastTouch_.locationInView(v);
}

bool GestureRecognizer::tracks(long id) const {
  return std::find(touches_.begin(), touches_.end(), id) != touches_.end();
}

void GestureRecognizer::touchBegan(const Touch& t) {
  if (!enabled_) return;
  // With no touch tracked, a state left from an earlier sequence, even Began or Changed, is
  // dropped so this one starts from Possible.
  if (state_ != State::Possible && touches_.empty()) {
    state_ = State::Possible;
    resetState();
  }
  touches_.push_back(t.id);
  lastTouch_ = t;
  // The stored copy gives up its view, while the handler below still gets the touch with it.
  lastTouch_.view.reset();
  if (state_ == State::Possible || isActive()) began(t);
}

void GestureRecognizer::touchMoved(const Touch& t) {
  if (!tracks(t.id)) return;
  lastTouch_ = t;
  lastTouch_.view.reset();
  if (state_ == State::Possible || isActive()) moved(t);
}

void GestureRecognizer::touchEnded(const Touch& t) {
  if (!tracks(t.id)) return;
  lastTouch_ = t;
  lastTouch_.view.reset();
  if (state_ == State::Possible || isActive()) ended(t);
  // Forgotten only after ended(), so the handler still finds the touch in numberOfTouches(). If
  // two touches are down and the first brings Ended, that state stays until the second lifts.
  forget(t.id);
}

void GestureRecognizer::touchCancelled(const Touch& t) {
  if (!tracks(t.id)) return;
  if (state_ == State::Possible || isActive()) cancelled(t);
  forget(t.id);
}

void GestureRecognizer::cancelled(const Touch&) {
  if (isActive())
    setState(State::Cancelled);
  else
    setState(State::Failed);
}

void GestureRecognizer::fail() {
  // An active recognizer is left as it is.
  if (state_ == State::Possible) setState(State::Failed);
}

void GestureRecognizer::forget(long id) {
  touches_.erase(std::remove(touches_.begin(), touches_.end(), id), touches_.end());
  // Only Ended, Cancelled and Failed return to Possible here.
  if (touches_.empty() && state_ != State::Possible && !isActive()) {
    state_ = State::Possible;
    resetState();
  }
}

void GestureRecognizer::setState(State s) {
  // Stored before the action runs, so the action reads the new state.
  state_ = s;
  if (s != State::Possible && s != State::Failed && action_) {
    auto keep = action_;  // the action may replace itself
    keep(*this);
  }
}

}  // namespace tarvo
