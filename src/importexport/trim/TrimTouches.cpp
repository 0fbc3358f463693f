/*
 * Turns finger positions on the strip into calls on TrimGeometry and on the player. began picks a
 * mode, moved drags by it, and ended starts playback and clears it; cursorTick then follows the
 * player. The geometry is held by reference and the player by bare pointer, so both must outlive
 * their use here. Without a player, dragging still works and playback is skipped.
 */
#include "importexport/trim/TrimTouches.h"

#include <cmath>

namespace tarvo {

TrimTouches::TrimTouches(TrimGeometry& geometry, float handleWidth, float bandHeight, double now)
    : geometry_(geometry), handleWidth_(handleWidth), bandHeight_(bandHeight), taptime_(now) {}

bool TrimTouches::inHandle(float centerX, float x) const {
  return x >= centerX - handleWidth_ / 2 && x <= centerX + handleWidth_ / 2;
}

void TrimTouches::began(float x, float y) {
  const bool inBandRows = y >= 0 && y <= bandHeight_;
  const bool onIn = inBandRows && inHandle(geometry_.in(), x);
  const bool onOut = inBandRows && inHandle(geometry_.out(), x);
  // Where the two handles' areas overlap, the nearer line takes the touch.
  if (onIn && (!onOut || std::fabs(x - geometry_.in()) <= std::fabs(x - geometry_.out()))) {
    scrolling_ = false;
    mode_ = kIn;
  } else if (onOut) {
    scrolling_ = false;
    mode_ = kOut;
  } else if (inBandRows && x >= geometry_.in() && x <= geometry_.out()) {
    scrolling_ = false;
    mode_ = kBand;
    // Keeps the grabbed spot under the finger: a touch at 130 on a band from 100 to 200 stores
    // -20, so moving to 140 centres the band at 160.
    timeviewgap_ = x - geometry_.bandCenter();
    // Sound that is already running is no longer stopped at the out handle while the band is
    // dragged.
    playingSelection_ = false;
  } else {
    scrolling_ = true;
  }
}

void TrimTouches::moved(float x) {
  switch (mode_) {
    case kIn: geometry_.moveIn(x); break;
    case kOut: geometry_.moveOut(x); break;
    case kBand: geometry_.moveBand(x - timeviewgap_); break;
    default: break;
  }
}

void TrimTouches::ended(float x, double now) {
  // taptime_ is not renewed in this branch, so a third end is measured from the first: of ends at
  // 1.0, 1.2 and 1.4 s, only the second places the band.
  if (static_cast<float>(now - taptime_) < kDoubleTapSeconds) {
    geometry_.placeBand(x);
    playSelection();
  } else {
    if (mode_ == kNone)
      cursorMoveTo(x);
    else
      playSelection();
    taptime_ = now;
  }
  scrolling_ = false;
  mode_ = kNone;
}

void TrimTouches::playSelection() {
  if (!playback_) return;
  if (!playback_->playing()) playback_->play();
  playback_->setCurrentTime(geometry_.timeForX(geometry_.in()));
  playingSelection_ = true;
}

void TrimTouches::cursorMoveTo(float x) {
  if (!playback_) return;
  playback_->setCurrentTime(geometry_.timeForX(x));
  if (!playback_->playing()) playback_->play();
  playingSelection_ = false;
}

float TrimTouches::cursorTick() {
  if (!playback_) return 0;
  const float t = static_cast<float>(playback_->currentTime());
  // t was read before the stop, so this frame's cursor still shows the time that passed the out
  // handle.
  if (playback_->playing() && playingSelection_ && t > geometry_.timeForX(geometry_.out())) {
    playback_->stop();
    playingSelection_ = false;
  }
  return geometry_.xForTime(t);
}

}  // namespace tarvo
