// DemoSong: one bundled song as its composer wrote it: the file name, the sound
// (kit set, scale, tempo, effects, mixer), the stage settings, and the function
// that places the objects and writes the sequencer patterns.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DemoBuilder;

struct DemoSong {
  std::string name;   // bundle resource name: "0000".."0019", "homestage"
  std::string title;  // what the song is called in the generator's log
  int kitset = 0;     // built-in kit set
  int scale = 0;      // default scale: 0 pent. minor, 1 pent. major, 2 balinese, 3 arabic, 4 minor, 5 major
  int root = 0;
  // Custom scales (scale, root) a scale object picks from by its x position.
  std::vector<std::pair<int, int>> customscales;
  float bpm = 120;
  float swing = 0;
  // Effect slots: effect number, X, Y, dry/wet.
  std::array<int, 2> effects = {2, 3};  // chorus, delay
  std::array<std::array<float, 3>, 2> effectparams = {{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.4f}}};
  // Mixer knobs per family (circle, square, triangle, rectangle): volume, pan, length.
  std::array<float, 4> volume = {0.7f, 0.7f, 0.7f, 0.7f};
  std::array<float, 4> pan = {0.5f, 0.5f, 0.5f, 0.5f};
  std::array<float, 4> length = {1, 1, 1, 1};
  // Stage settings. The camera: its zoom, and where the stage's middle
  // (512, 384 in the world, y down) shows on the screen.
  float speed = 0.8f, gravity = 1.6f, zoom = 0.235f;
  std::array<float, 2> viewcenter = {483, 460};
  float scaletimescale = 0.25f;
  // Objects that may fly off the stage in the first seconds on purpose.
  bool leavesstage = false;
  std::function<void(DemoBuilder&)> compose;
};

// The 20 demo songs in resource order, then "homestage".
const std::vector<DemoSong>& demoSongs();
