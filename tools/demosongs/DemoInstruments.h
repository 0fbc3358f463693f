// DemoInstruments: the recurring set-ups of the demo songs, built on
// DemoBuilder: a row of sources that the sequencer plays like keys, a drum
// rack of six sources over a rhythmic kit's zones, and the way their patterns
// are written down.
#pragma once

#include <string>
#include <vector>

#include "DemoBuilder.h"

class DemoInstruments {
 public:
  // One source per listed scale degree, side by side in one octave band, on
  // consecutive tracks from `track`; their balls die on the first contact.
  struct Keys {
    int track = 0;
    std::vector<int> degrees;
    std::vector<int> ids;
  };
  static Keys keys(DemoBuilder& b, int family, int notes, int band, float y, int track,
                   const std::vector<int>& degrees, float ratio, int life = 1);
  // Plays a line on the keys: a digit is a scale degree (it must be one of the
  // keys), '.' a rest; one character per step.
  static void play(DemoBuilder& b, const Keys& k, int pattern, const std::string& line);

  // Sources over the listed drums (0..5, kick first) of a rhythmic kit, middle band.
  struct Drums {
    int track = 0;
    std::vector<int> drums;
    std::vector<int> ids;
  };
  static Drums drums(DemoBuilder& b, int family, float y, int track, const std::vector<int>& which,
                     float ratio, int life = 1);
  // Steps of one drum: 'x' hit, '.' rest.
  static void hit(DemoBuilder& b, const Drums& d, int pattern, int drum, const std::string& grid);
};
