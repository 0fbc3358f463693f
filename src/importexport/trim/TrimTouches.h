// The trim strip's touches and its playback rules, apart from any view.
//
// A touch that begins on the in handle, the out handle or the band (tested in
// that order; where the handles' areas overlap, the nearer handle) drags it;
// one that begins elsewhere lets the scroller scroll.
// Lifting a handle or the band plays the selection, which stops past the out
// handle; a tap elsewhere moves the cursor there and plays on to the end; two
// touch ends within 0.3 s place the band at the finger and play it.
#pragma once

#include "importexport/trim/TrimGeometry.h"
#include "importexport/trim/TrimPlayback.h"

namespace tarvo {

class TrimTouches {
 public:
  enum Mode { kNone = 0, kIn = 2, kOut = 3, kBand = 4 };
  static constexpr double kDoubleTapSeconds = 0.3;

  // `handleWidth` is the width of a handle's touch area, centred on the
  // handle; the band is `bandHeight` points high from y 0.
  TrimTouches(TrimGeometry& geometry, float handleWidth, float bandHeight, double now);

  void setPlayback(TrimPlayback* playback) { playback_ = playback; }

  void began(float x, float y);
  void moved(float x);
  void ended(float x, double now);

  void playSelection();
  void cursorMoveTo(float x);
  // Once per frame: the cursor's x for the player's time; stops the selection past out.
  float cursorTick();

  int touchmode() const { return mode_; }
  bool isscrolling() const { return scrolling_; }
  bool playingselection() const { return playingSelection_; }

 private:
  bool inHandle(float centerX, float x) const;

  TrimGeometry& geometry_;
  TrimPlayback* playback_ = nullptr;
  float handleWidth_;
  float bandHeight_;
  double taptime_;
  int mode_ = kNone;
  float timeviewgap_ = 0;
  bool scrolling_ = false;
  bool playingSelection_ = false;
};

}  // namespace tarvo
