// A preview player for the export popup that only remembers whether it plays.
#pragma once

#include "app/services/AudioPlayer.h"

struct FakePreviewPlayer : AudioPlayer {
  bool playing = false;
  double currentTime() const override { return 0; }
  double duration() const override { return 3; }
  bool isPlaying() const override { return playing; }
  void play() override { playing = true; }
  void setCurrentTime(double) override {}
};
