// The demo songs: 20 songs for the home page and the home page's background.
//
// Layout shared by most songs (physics coordinates, y up; the camera at zoom
// 0.235, the stage's middle shown at (483, 460), keeps x -1500..2500 and
// y -800..1910 clear of the stage page's controls, whether its tools show or
// it is in full screen, and shows x -1543..2814, y -927..2341): the column -1024..0 plays an octave
// down, 0..1024 the middle octave, 1024..2048 an octave up. Key sources hang at
// one height so every dropped ball takes the same time to reach its line; drums
// sit in the middle column (rhythmic kits change pitch in the other columns),
// melodies right, basses left, or in the middle column under higher drums when
// the kit is already low. Every song but 0004 also holds a still scale object
// in the top-left corner, which is what makes the stage play it on its root.
//
// clang-format off
// | song | title          | objects shown                                  | kit set         | scale (root)    | bpm |
// |------|----------------|------------------------------------------------|-----------------|-----------------|-----|
// | 0000 | Soft steps     | key sources, floor, a swing on two ropes       | SOFT MALLETS    | major (C)       | 100 |
// | 0001 | Orbital        | big planet played by aimed sources, orbiters   | INTO THE VALLEY | pent. minor (A) |  84 |
// | 0002 | Event horizon  | balls walking down tilted lines, black holes   | ARBORETUM       | balinese (E)    |  76 |
// | 0003 | Crosswalk      | spinning crosses and a wheel batting balls     | MODERN JAZZ     | minor (D)       | 118 |
// | 0004 | Scale drift    | scale object sliding in a valley, 3 scales     | DIGITAL WOODS   | pent. major (C) |  92 |
// | 0005 | Pinball        | bumpers in a closed box                        | SHEFFIELD SOUND | pent. major (G) | 124 |
// | 0006 | Sprinklers     | LFOs turning the sources' push angle and pan   | RETRO-FUTURE    | minor (G)       | 110 |
// | 0007 | Road trip      | the car rocking in a valley under the drops    | ARCADES         | pent. minor (E) | 140 |
// | 0008 | Cradle         | three rope pendulums knocking like a cradle    | ANOTHER GREEN   | arabic (D)      | 104 |
// | 0009 | Wah            | effect pads: a bouncing filter pad, delay pad  | KEYBOARDS       | major (F)       |  96 |
// | 0010 | Rebound        | endless bouncers at tuned heights              | TINY CARRIBEAN  | pent. major (F) | 108 |
// | 0011 | Clockwork      | switchers turning sources on and off           | ART NOUVEAU     | minor (A)       |  88 |
// | 0012 | Slap wheels    | roped pair of wheels flinging the lead's balls | DOGGY BAG       | pent. minor (B) |  98 |
// | 0013 | Gravity waves  | LFO on gravity, LFO on a source's push         | STAR RIDER      | balinese (A)    | 120 |
// | 0014 | Power cuts     | square LFOs muting sources, LFO on length      | MICRO PRESET    | arabic (C)      | 128 |
// | 0015 | Pendulum clock | rope pendulums ticking on bells                | FLORIDA KEYS    | major (B flat)  |  72 |
// | 0016 | Binary stars   | two big planets played from above and below    | STRINGS         | pent. minor (D) |  90 |
// | 0017 | Summit         | a windmill cross, black holes, static bells    | EVEREST PEAK    | pent. major (D) |  80 |
// | 0018 | Acid rain      | falling filter pads, LFO on pitch and length   | ACID JUNK       | minor (C)       | 132 |
// | 0019 | Grand tour     | car, bumpers, wheel, switcher, LFO, fx pad     | FUNNY HALL      | major (G)       | 114 |
// | homestage | Home      | planet, quiet orbits (the home stage is silent)| WINDY DAYS      | pent. major (C) | 100 |
// clang-format on
#include "DemoSong.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DemoBuilder.h"
#include "DemoInstruments.h"

namespace {

using I = DemoInstruments;
using B = DemoBuilder;

constexpr float kKeysY = 1000;
constexpr float kFloorY = -800;
constexpr float kLeft = -1500, kRight = 2500;
// Every demo runs its physics at 0.55 of real time under a gravity ratio of 2:
// nearly the pull of the default settings, but a body at the 5000 speed limit
// moves only 46 points per step, less than the 50 it takes a ball of radius 35
// to get past the middle of a 30-point line: nothing is pushed through a line.
constexpr float kSpeed = 0.55f, kGravity = 2.0f;

enum Scale { PentMinor = 0, PentMajor = 1, Balinese = 2, Arabic = 3, Minor = 4, Major = 5 };
enum Fx {
  Phaser = 0,
  PitShift = 1,
  Chorus = 2,
  Delay = 3,
  Overdrive = 4,
  Filter = 5,
  Compressor = 6,
  Reverb = 7,
  Formant = 8,
  Dalek = 9,
  FormSweep = 10,
  Plate = 11,
  StereoPhaser = 12
};

void floorLine(B& b, float y = kFloorY) {
  b.line(kLeft, y, kRight, y);
}

// The floor and two tall walls at the edges of the picture: a ball batted
// sideways comes back instead of falling out of the world.
void arena(B& b) {
  floorLine(b);
  b.line(kLeft, kFloorY, kLeft, 1900);
  b.line(kRight, kFloorY, kRight, 1900);
}

// A source at `pos` whose push aims at `target`.
int aimed(B& b, int family, float x, float y, float tx, float ty, int track, float ratio, int life = 1,
          float push = 0.5f) {
  return b.source(family, x, y, ratio, track, life, std::atan2(y - ty, x - tx), push);
}

// ---------------------------------------------------------------- 0000
void softSteps(B& b) {
  const int n = 7;
  arena(b);
  auto bass = I::keys(b, B::Circle, n, -1, kKeysY, 0, {0, 3, 4, 5}, 1.2f);
  auto perc = I::drums(b, B::Rectangle, kKeysY, 4, {0, 1, 2, 4}, 0.9f);
  auto mel = I::keys(b, B::Triangle, n, 1, kKeysY, 8, {0, 1, 2, 3, 4, 5, 6}, 0.9f);
  // A swing on two ropes right of the keys, with a ball bouncing on it for ever.
  int a1 = b.staticBall(B::Square, 2150, 450, 0.6f);
  int a2 = b.staticBall(B::Square, 2450, 450, 0.6f);
  int swing = b.movingLine(2130, -150, 2470, -150);
  b.ropeToLineEnd(a1, swing, true);
  b.ropeToLineEnd(a2, swing, false);
  b.ball(B::Circle, 2300, 350, 0.8f);

  const char* bassLines[4] = {"0.......5.......", "3.......4.......", "5.......3.......", "4.......0......."};
  const char* melody[4] = {"0.2.4.2.5...4...", "3.5.4.2.1...0...", "4.4.5.4.2.0.1...", "2.1.0.......4..."};
  for (int p = 0; p < 4; ++p) {
    I::play(b, bass, p, bassLines[p]);
    I::play(b, mel, p, melody[p]);
    I::hit(b, perc, p, 0, "x.......x.......");
    I::hit(b, perc, p, 1, "....x.......x..x");
    I::hit(b, perc, p, 2, p % 2 ? "..x...x...x.x.x." : "..x...x...x...x.");
    I::hit(b, perc, p, 4, "x.x.x.x.x.x.x.x.");
  }
  b.arrangement({0, 1, 2, 3});
}

// ---------------------------------------------------------------- 0001
// The planet (radius 500) spans the middle column, so a ball that strikes it
// at x plays the degree under x: each source aims at the planet's centre from
// the point that makes its ball land on its degree.
void orbital(B& b) {
  const float cx = 512, cy = 100, radius = 500;
  b.planet(cx, cy, 10.0f);
  // A ball released near a planet also gets the speed of a circular orbit
  // (counter-clockwise), so it strikes the rim ahead of the point it was aimed
  // at: each source sits 150 points above the rim and `lead` radians behind its
  // target point.
  const float lead = 0.35f;
  auto arc = [&](int family, float targetX, float height, bool above, int track) {
    float t = std::acos(std::clamp((targetX - cx) / radius, -1.0f, 1.0f));  // polar angle of the target
    if (!above) t = -t;
    const float a = t - lead, d = radius + height;
    return aimed(b, family, cx + d * std::cos(a), cy + d * std::sin(a), cx, cy, track, 0.8f);
  };
  const int n = 5;
  // Pad melody and drums from above, bass from below.
  for (int d = 0; d < n; ++d) arc(B::Circle, B::noteX(d, n), 150, true, d);
  for (int d : {0, 2, 3}) arc(B::Square, B::noteX(d, n), 150, false, 5 + (d == 0 ? 0 : d == 2 ? 1 : 2));
  arc(B::Rectangle, B::drumX(0), 150, true, 8);
  arc(B::Rectangle, B::drumX(2), 150, true, 9);
  arc(B::Rectangle, B::drumX(4), 150, true, 10);
  // Two triangles on circular orbits far outside the sources (the planet gives
  // them their speed; the sources' balls strike the planet long before they
  // could reach them) knock on a moon once a turn.
  b.ball(B::Triangle, cx + 1250, cy, 0.5f);
  b.ball(B::Triangle, cx - 1320, cy, 0.5f);
  b.staticBall(B::Triangle, cx, cy + 1250, 0.4f);
  b.staticBall(B::Triangle, cx, cy - 1320, 0.4f);

  const char* pads[4] = {"0.......2.......", "3.......1.......", "4.......2.......", "1.......0......."};
  const char* bass[4] = {"0...0.....2.....", "3...3.....0.....", "2...2.....3.....", "0...0...3...2..."};
  for (int p = 0; p < 4; ++p) {
    std::string padLine = pads[p];
    std::string grids[5];
    for (int d = 0; d < n; ++d)
      for (char c : padLine) grids[d] += (c - '0' == d) ? 'x' : '.';
    for (int d = 0; d < n; ++d) b.steps(p, d, grids[d]);
    std::string bl = bass[p];
    std::string g0, g2, g3;
    for (char c : bl) {
      g0 += c == '0' ? 'x' : '.';
      g2 += c == '2' ? 'x' : '.';
      g3 += c == '3' ? 'x' : '.';
    }
    b.steps(p, 5, g0);
    b.steps(p, 6, g2);
    b.steps(p, 7, g3);
    b.steps(p, 8, "x.....x...x.....");
    b.steps(p, 9, "....x.......x...");
    b.steps(p, 10, "..x...x...x...xx");
  }
  b.arrangement({0, 1, 2, 3});
}

// ---------------------------------------------------------------- 0002
// Balls walk down gently tilted lines, one bounce per note, for six bounces;
// those that reach the low end fall into black holes.
void eventHorizon(B& b) {
  const int n = 5;
  // Two long lines falling gently to the right, one per octave band: a ball
  // dropped softly onto one bounces along it, one degree up at a time.
  auto slope = [](float x0, float x) { return -100 - 0.05f * (x - x0); };
  b.line(-1000, slope(-1000, -1000), 0, slope(-1000, 0));
  b.line(1024, slope(1024, 1024), 2024, slope(1024, 2024));
  b.blackHole(330, -520, 2.6f);
  b.blackHole(2180, -520, 2.6f);
  arena(b);
  DemoInstruments::Keys lo, hi;
  lo.track = 0;
  hi.track = 3;
  lo.degrees = {0, 2, 4};
  hi.degrees = {0, 1, 3};
  for (size_t i = 0; i < 3; ++i) {
    float x = B::noteX(lo.degrees[i], n, -1);
    lo.ids.push_back(
        b.source(B::Circle, x, slope(-1000, x) + 320, 0.7f, lo.track + int(i), 6, B::kDown, 0.1f));
    x = B::noteX(hi.degrees[i], n, 1);
    hi.ids.push_back(
        b.source(B::Square, x, slope(1024, x) + 320, 0.7f, hi.track + int(i), 6, B::kDown, 0.1f));
  }
  auto drums = I::drums(b, B::Rectangle, -200, 6, {0, 3, 5}, 0.8f);
  const char* l[2] = {"0...............", "....2.......4..."};
  const char* h[2] = {"........3.......", "1...........0..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, lo, p, l[p]);
    I::play(b, hi, p, h[p]);
    I::hit(b, drums, p, 0, "x.........x.....");
    I::hit(b, drums, p, 3, "....x.......x...");
    I::hit(b, drums, p, 5, "..x...x...x...x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0003
void crosswalk(B& b) {
  const int n = 7;
  arena(b);
  // Vibraphone keys over two spinning crosses that bat the balls sideways.
  auto vib = I::keys(b, B::Circle, n, 1, kKeysY, 0, {0, 2, 4, 6}, 0.8f, 2);
  b.cross(1300, 200, 1.2f, 2.0f);
  b.cross(1800, 200, 1.2f, 2.5f);
  // Xylophone over a wheel that keeps turning.
  auto xy = I::keys(b, B::Square, n, -1, kKeysY, 4, {0, 3, 4}, 0.8f, 2);
  b.wheel(-500, 150, 2.0f, 1.5f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 7, {0, 2, 4, 5}, 0.8f);
  const char* v[2] = {"0..2..4...6..4..", "2..4..6...4..2.."};
  const char* x[2] = {"0.......3...4...", "4.......3...0..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, vib, p, v[p]);
    I::play(b, xy, p, x[p]);
    I::hit(b, kit, p, 0, "x.....x...x.....");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "x.x.x.x.x.x.x.x.");
    I::hit(b, kit, p, 5, "..............x.");
  }
  b.arrangement({0, 0, 1, 1});
}

// ---------------------------------------------------------------- 0004
// The scale object slides to and fro in a valley at a quarter of the pace; its
// x picks one of three scales, so the same keys change harmony as it goes.
void scaleDrift(B& b) {
  b.line(-1100, -350, 512, -750);
  b.line(512, -750, 2100, -350);
  b.scaleObject(-950, -200, 1.2f, true);
  b.line(-1100, -150, -1100, 300);  // walls keep it in the valley
  b.line(2100, -150, 2100, 300);
  const int n = 5;
  b.line(kLeft, 350, kRight, 350);  // the keys' floor, above the valley
  auto kal = I::keys(b, B::Circle, n, -1, kKeysY + 200, 0, {0, 1, 2, 3, 4}, 0.8f);
  auto flute = I::keys(b, B::Square, n, 1, kKeysY + 200, 5, {0, 2, 4}, 0.8f);
  auto kit = I::drums(b, B::Rectangle, kKeysY + 200, 8, {0, 2, 5}, 0.7f);
  const char* k[2] = {"0.2.4.2.3.1.2...", "4.3.2.1.0...2..."};
  const char* f[2] = {"4.......2.......", "0.......2...4..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, kal, p, k[p]);
    I::play(b, flute, p, f[p]);
    I::hit(b, kit, p, 0, "x.......x.......");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 5, "..x...x...x...x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0005
void pinball(B& b) {
  // A closed box in the high band with five bumpers and the lead's sources
  // inside: its balls live for three hits and cannot be kicked out.
  b.line(1000, -600, 2300, -600);
  b.line(1000, -600, 1000, 900);
  b.line(2300, -600, 2300, 900);
  b.line(1000, 900, 2300, 900);
  for (auto [x, y] :
       {std::pair{1250.f, 200.f}, {1650.f, 50.f}, {2050.f, 200.f}, {1450.f, -250.f}, {1850.f, -250.f}})
    b.bumper(x, y, 0.9f);
  const int n = 5;
  auto lead = I::keys(b, B::Circle, n, 1, 650, 0, {0, 2, 4}, 1.1f, 3);
  floorLine(b);
  auto bass = I::keys(b, B::Square, n, -1, kKeysY, 3, {0, 1, 3, 4}, 1.0f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 7, {0, 2, 3, 4, 5}, 0.7f);
  const char* bl[2] = {"0.0...0.3.3...1.", "4.4...4.3.3...0."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, bass, p, bl[p]);
    I::play(b, lead, p, p ? "4.......2......." : "0.......2.......");
    I::hit(b, kit, p, 0, "x...x...x...x...");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 3, p ? "............x..x" : "............x...");
    I::hit(b, kit, p, 4, "x.x.x.x.x.x.x.x.");
    I::hit(b, kit, p, 5, "..x...x...x...x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0006
// Two sources spray their balls over the floor while LFOs swing their push
// angle: each ball lands somewhere else on the scale.
void sprinklers(B& b) {
  arena(b);
  int s1 = b.source(B::Circle, -500, kKeysY, 1.0f, 0, 1, B::kDown, 0.35f);
  int s2 = b.source(B::Triangle, 1500, kKeysY, 1.0f, 1, 1, B::kDown, 0.35f);
  // Angle = 2 pi v: v in 0.15..0.35 swings the push 35 degrees either side of down.
  b.lfo(-500, 1500, B::WaveSine, B::Angle, 0.7f, 0.15f, 0.35f, s1, B::kDown);
  b.lfo(1500, 1500, B::WaveRamp, B::Angle, 0.8f, 0.17f, 0.33f, s2, B::kDown);
  b.lfo(1800, 1500, B::WaveSine, B::Pan, 0.6f, 0.0f, 1.0f, s2, -1);
  auto bass = I::keys(b, B::Square, 7, -1, kKeysY, 2, {0, 4, 5}, 0.9f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 5, {0, 2, 4, 5}, 0.7f);
  b.steps(0, 0, "x.x.x.x.x.x.x.x.");
  b.steps(0, 1, "..x...x...x..xx.");
  I::play(b, bass, 0, "0.....0...4.....");
  b.steps(1, 0, "x.x.x.x.x.x.xxxx");
  b.steps(1, 1, "..x...x...x...x.");
  I::play(b, bass, 1, "5.....5...4.....");
  for (int p = 0; p < 2; ++p) {
    I::hit(b, kit, p, 0, "x.......x.x.....");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "x.xxx.xxx.xxx.xx");
    I::hit(b, kit, p, 5, "..............x.");
  }
  b.arrangement({0, 0, 1, 0});
}

// ---------------------------------------------------------------- 0007
// The car rocks in a valley under the chiptune drops: balls glance off its roof.
void roadTrip(B& b) {
  // A valley with a flat bottom: the car would jam in a sharp V.
  b.line(500, -300, 1200, -650);
  b.line(1150, -650, 1850, -650);
  b.line(1800, -650, 2500, -300);
  b.car(1500, -580);
  const int n = 5;
  auto lead = I::keys(b, B::Circle, n, 1, kKeysY, 0, {0, 1, 2, 3, 4}, 0.7f);
  b.line(-1500, kFloorY, 500, kFloorY);
  auto bass = I::keys(b, B::Triangle, n, -1, kKeysY, 5, {0, 2, 3}, 0.9f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 8, {0, 2, 3, 5}, 0.7f);
  const char* l[2] = {"0.2.4.2.3.2.1.2.", "4.3.2.1.2.1.0..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, lead, p, l[p]);
    I::play(b, bass, p, p ? "3.3.3.3.2.2.0.0." : "0.0.0.0.2.2.3.3.");
    I::hit(b, kit, p, 0, "x...x...x...x...");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 3, "..............xx");
    I::hit(b, kit, p, 5, "xxxxxxxxxxxxxxxx");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0008
// A cradle of three pendulums on ropes, circles and a square in turn (balls
// of one family would pass through each other); the first is lifted and let
// go, and the knock runs along the row and back.
void cradle(B& b) {
  // A little air between the bobs, so that they do not rest against each other.
  const float top = 700, len = 700, gap = 230;
  for (int i = 0; i < 3; ++i) {
    float x = 1300 + i * gap;
    int anchor = b.staticBall(B::Rectangle, x, top, 0.3f);
    int bob = (i == 0) ? b.ball(B::Circle, x - len * 0.7f, top - len * 0.7f, 2.0f)
                       : b.ball(i % 2 ? B::Square : B::Circle, x, top - len, 2.0f);
    b.rope(anchor, bob);
  }
  arena(b);
  const int n = 7;
  auto cello = I::keys(b, B::Circle, n, -1, kKeysY, 0, {0, 2, 4, 5}, 0.8f);
  auto perc = I::drums(b, B::Triangle, kKeysY, 4, {0, 2, 3, 5}, 0.7f);
  auto shaker = I::drums(b, B::Rectangle, kKeysY + 150, 8, {1, 5}, 0.6f);
  const char* c[2] = {"0...4...5...4...", "2...0...4.2.0..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, cello, p, c[p]);
    I::hit(b, perc, p, 0, "x..x..x...x..x..");
    I::hit(b, perc, p, 2, "....x.......x...");
    I::hit(b, perc, p, 3, "......x.......x.");
    I::hit(b, perc, p, 5, "..x.......x.....");
    I::hit(b, shaker, p, 1, "x.......x.......");
    I::hit(b, shaker, p, 5, "x.xxx.xxx.xxx.xx");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0009
// Slot 0 is a resonant filter whose pad bounces for ever on a short line: the
// filter opens and closes with each bounce. Slot 1 is a delay set by a still pad.
void wah(B& b) {
  floorLine(b);
  b.line(2150, -600, 2500, -600);
  b.fxPad(2320, 400, 1.0f, 0, true);
  b.fxPad(-1300, 1400, 1.0f, 1, false);
  const int n = 7;
  auto ep = I::keys(b, B::Square, n, -1, kKeysY, 0, {0, 2, 3, 4, 5}, 0.8f);
  auto pad = I::keys(b, B::Circle, n, 1, kKeysY, 5, {0, 2, 4, 6}, 0.8f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 9, {0, 2, 3, 4, 5}, 0.7f);
  const char* e[2] = {"0..0..2...3..4..", "3..3..2...0..5.."};
  const char* p2[2] = {"0.......4.......", "2.......6...4..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, ep, p, e[p]);
    I::play(b, pad, p, p2[p]);
    I::hit(b, kit, p, 0, "x.......x..x....");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 3, "...............x");
    I::hit(b, kit, p, 4, "x.x.x.x.x.x.x.x.");
    I::hit(b, kit, p, 5, "......x.......x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0010
// Steel drums bounce for ever on short lines. A drop height h gives a bounce
// every 2 sqrt(2h / g) / speed seconds (g = 8000 x the gravity ratio in the
// physics' own time), so the heights are worked out for one beat, a beat and
// a half and two beats.
void rebound(B& b) {
  struct Bouncer {
    int degree;
    float beats;
  } bouncers[] = {{1, 2}, {2, 1}, {3, 1.5f}, {4, 2}};  // the two-beat pair: distinct slots in F
  const int n = 5;
  const float base = -500, beat = 60.0f / 108, g = 8000 * kGravity, r = 0.8f;
  for (auto& bo : bouncers) {
    const float half = bo.beats * beat * kSpeed / 2;  // physics seconds from the top to the line
    const float h = g * half * half / 2;
    float x = B::noteX(bo.degree, n, 1);
    b.line(x - 90, base, x + 90, base);
    b.ball(B::Circle, x, base + 15 + 50 * r + h, r);
  }
  floorLine(b);
  auto kal = I::keys(b, B::Square, n, -1, kKeysY, 0, {0, 1, 2, 3, 4}, 0.8f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 5, {0, 1, 2, 4, 5}, 0.7f);
  const char* k[2] = {"0..2..4.3..2..1.", "0..1..2.4..3..2."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, kal, p, k[p]);
    I::hit(b, kit, p, 0, "x.....x...x.....");
    I::hit(b, kit, p, 1, "...x.......x..x.");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "..x...x...x...x.");
    I::hit(b, kit, p, 5, "xx.xxx.xxx.xxx.x");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0011
// The kick's balls land on a switcher: every 8 kicks it turns the music box
// source on or off. The snare's switcher does the same for the bass pedal.
void clockwork(B& b) {
  const int n = 7;
  b.line(kLeft, kFloorY, -50, kFloorY);
  b.line(1050, kFloorY, kRight, kFloorY);
  auto harp = I::keys(b, B::Circle, n, -1, kKeysY, 0, {0, 2, 3, 4, 5, 6}, 0.8f);
  int box = b.source(B::Square, B::noteX(4, n, 1), kKeysY, 0.8f, 6);
  int box2 = b.source(B::Square, B::noteX(2, n, 1), kKeysY, 0.8f, 7);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 8, {0, 2, 4}, 0.7f);
  b.switcher(B::drumX(0), -300, 0.9f, 8, box);
  b.switcher(B::drumX(2), -300, 0.9f, 6, box2, false);
  b.line(400, kFloorY, 900, kFloorY);
  b.setInactive(box2);
  const char* h[4] = {"0.2.4.2.0.2.4.2.", "3.5.0.5.3.5.0.5.", "5.0.2.0.5.0.2.0.", "4.6.2.6.4.6.2.6."};
  for (int p = 0; p < 4; ++p) {
    I::play(b, harp, p, h[p]);
    b.steps(p, 6, "x..x..x.....x...");
    b.steps(p, 7, "......x.......x.");
    I::hit(b, kit, p, 0, "x.......x.......");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "..x...x...x...x.");
  }
  b.arrangement({0, 1, 2, 3});
}

// ---------------------------------------------------------------- 0012
void slapWheels(B& b) {
  arena(b);
  const int n = 5;
  // The slap bass (a low kit) plays in the middle column, its drums ride above it.
  auto bass = I::keys(b, B::Circle, n, 0, kKeysY, 0, {0, 2, 3}, 0.8f);
  auto kit = I::drums(b, B::Rectangle, kKeysY + 250, 11, {0, 1, 2, 4, 5}, 0.9f);
  // Lead and organ drop onto two turning wheels tied by a rope, which fling the balls on.
  auto lead = I::keys(b, B::Square, n, 1, kKeysY, 3, {0, 1, 2, 3, 4}, 0.7f, 2);
  auto organ = I::keys(b, B::Triangle, n, 1, kKeysY + 250, 8, {0, 2, 4}, 0.7f, 2);
  int w1 = b.wheel(B::noteX(1, n, 1), 100, 1.4f, 3.0f);
  int w2 = b.wheel(B::noteX(3, n, 1), 100, 1.4f, 3.0f);
  b.rope(w1, w2);
  const char* bl[2] = {"0..0..3...2.0...", "0..0..3...2.3.2."};
  const char* ld[2] = {"....4.3.....2...", "....1.2.....0..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, bass, p, bl[p]);
    I::play(b, lead, p, ld[p]);
    I::play(b, organ, p, "..0...2...0...4.");
    I::hit(b, kit, p, 0, "x.......x.x.....");
    I::hit(b, kit, p, 1, "..x.............");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "x.x.x.x.x.x.x.x.");
    I::hit(b, kit, p, 5, ".....x.......x..");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0013
// An LFO breathes the stage's gravity (0.9..1.9 of the normal pull), so the
// endless bouncers speed up and slow down; another one changes a source's push.
void gravityWaves(B& b) {
  arena(b);
  b.lfo(-1300, 1600, B::WaveRamp, B::Gravity, 0.45f, 0.45f, 0.95f, -1, 1.6f);
  const int n = 5;
  for (int d : {0, 2, 4}) {
    float x = B::noteX(d, n, 1);
    b.line(x - 90, -300, x + 90, -300);
    b.ball(B::Triangle, x, 200 + 100 * d, 0.8f);
  }
  int lead = b.source(B::Circle, B::noteX(1, n, 0), kKeysY, 0.9f, 0, 1, B::kDown, 0.5f);
  b.lfo(100, 1500, B::WaveRamp, B::Impulse, 0.5f, 0.2f, 1.0f, lead, 0.5f);
  auto bass = I::keys(b, B::Square, n, -1, kKeysY, 1, {0, 2, 3, 4}, 0.9f);
  auto kit = I::drums(b, B::Rectangle, kKeysY + 250, 5, {0, 2, 3, 5}, 0.7f);
  const char* bl[2] = {"0...0...2...3...", "4...4...3...2..."};
  for (int p = 0; p < 2; ++p) {
    b.steps(p, 0, "..x...x...x.x...");
    I::play(b, bass, p, bl[p]);
    I::hit(b, kit, p, 0, "x.......x.......");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 3, "............x.x.");
    I::hit(b, kit, p, 5, "x.x.x.x.x.x.x.x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0014
// Square LFOs gate two sources on and off (mute below one half), a ramp LFO
// stretches the pad's note length.
void powerCuts(B& b) {
  floorLine(b);
  const int n = 7;
  auto pad = I::keys(b, B::Circle, n, 0, kKeysY + 250, 0, {0, 2, 4}, 0.8f);
  auto saw = I::keys(b, B::Square, n, 1, kKeysY, 3, {0, 1, 2, 4, 5}, 0.7f);
  auto bass = I::keys(b, B::Triangle, n, -1, kKeysY, 8, {0, 3, 4}, 0.9f);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 11, {0, 1, 2, 4, 5}, 0.7f);
  b.lfo(1300, 1650, B::WaveSquare, B::Mute, 0.75f, 0.0f, 1.0f, saw.ids[1], 1.0f);
  b.lfo(1700, 1650, B::WaveSquare, B::Mute, 0.7f, 0.0f, 1.0f, saw.ids[3], 1.0f);
  b.lfo(300, 1700, B::WaveRamp, B::Length, 0.55f, 0.2f, 1.0f, pad.ids[1], -1);
  const char* s[2] = {"0.1.2.4.5.4.2.1.", "2.4.5.4.2.1.0.1."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, pad, p, p ? "2.......0......." : "0.......4.......");
    I::play(b, saw, p, s[p]);
    I::play(b, bass, p, p ? "3.3...3.4.4...4." : "0.0...0.0.0...3.");
    I::hit(b, kit, p, 0, "x...x...x...x...");
    I::hit(b, kit, p, 1, "..............x.");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "xxxxxxxxxxxxxxxx");
    I::hit(b, kit, p, 5, "..x...x...x...x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0015
// Rope pendulums swing between two bells (static balls) and tick on each: the
// Rhodes and xylophone come from the sources, the tick-tock (Wurlitzer) from
// the pendulums.
void pendulumClock(B& b) {
  const int n = 7;
  // Each bob starts at the bottom of its swing with a push just strong enough
  // to reach the bells, which sit on its path on either side.
  struct P {
    float x, len, bell, push;  // push: times the speed that just reaches the bells
  } pendulums[] = {{1350, 700, 200, 1.15f}, {1900, 500, 150, 1.2f}};
  const float top = 700;
  for (auto& p : pendulums) {
    int anchor = b.staticBall(B::Rectangle, p.x, top, 0.3f);
    int bob = b.ball(B::Circle, p.x, top - p.len, 0.8f);
    // Speed to climb to the bells' height, with some to spare.
    const float rise = p.len - std::sqrt(p.len * p.len - p.bell * p.bell);
    b.setVelocity(bob, p.push * std::sqrt(2 * 8000 * kGravity * rise), 0);
    b.rope(anchor, bob);
    // Each bell sits where the swinging bob meets it head on, along its path:
    // the knock turns the bob back without jerking the rope.
    const float phi = std::asin(p.bell / p.len), reach = 40 + 25;  // bob and bell radii
    const float bellX = p.len * std::sin(phi) + reach * std::cos(phi);
    const float bellY = top - p.len * std::cos(phi) + reach * std::sin(phi);
    b.staticBall(B::Circle, p.x + bellX, bellY, 0.5f);
    b.staticBall(B::Circle, p.x - bellX, bellY, 0.5f);
  }
  floorLine(b);
  auto rhodes = I::keys(b, B::Square, n, -1, kKeysY, 0, {0, 2, 3, 4, 5, 6}, 0.8f);
  auto xylo = I::keys(b, B::Triangle, n, 0, kKeysY, 6, {0, 2, 4, 5}, 0.8f);
  const char* r[2] = {"0...2...4...2...", "3...5...0...5.3."};
  const char* w[2] = {"..4...5...4...2.", "..2...0...2.4..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, rhodes, p, r[p]);
    I::play(b, xylo, p, w[p]);
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0016
// Two big planets side by side, one over the middle column and one over the
// high one: each is played by sources aimed at the point of its rim over a
// degree (or a drum), from above and from below.
void binaryStars(B& b) {
  const float py = 250, r = 450;  // radius at ratio 9
  const float ax = 512, bx = 1536;
  b.planet(ax, py, 9.0f);
  b.planet(bx, py, 9.0f);
  const int n = 5;
  auto hit = [&](int family, float px, float targetX, bool above, int track) {
    float dx = targetX - px;
    float dy = std::sqrt(std::max(0.0f, r * r - dx * dx));
    float tx = targetX, ty = above ? py + dy : py - dy;
    float ux = (tx - px) / r, uy = (ty - py) / r;
    return aimed(b, family, tx + ux * 300, ty + uy * 300, px, py, track, 0.7f);
  };
  // Nylon guitar on the high planet, bass and jazz guitar on the other, brushes from below.
  for (int d = 0; d < n; ++d) hit(B::Circle, bx, B::noteX(d, n, 1), true, d);
  for (int i = 0; i < 3; ++i) hit(B::Square, ax, B::noteX(std::array{0, 2, 3}[i], n, 0), true, 5 + i);
  for (int i = 0; i < 2; ++i) hit(B::Triangle, bx, B::noteX(std::array{1, 3}[i], n, 1), false, 8 + i);
  for (int i = 0; i < 3; ++i) hit(B::Rectangle, ax, B::drumX(std::array{0, 2, 4}[i]), false, 10 + i);
  const char* g[2] = {"0.2.4.2.3.2.1...", "4.3.2.0.1.2.0..."};
  const char* bs[2] = {"0.......2...3...", "3.......2...0..."};
  for (int p = 0; p < 2; ++p) {
    std::string grid[5], bg[3];
    for (char c : std::string(g[p]))
      for (int d = 0; d < 5; ++d) grid[d] += (c - '0' == d) ? 'x' : '.';
    for (char c : std::string(bs[p])) {
      bg[0] += c == '0' ? 'x' : '.';
      bg[1] += c == '2' ? 'x' : '.';
      bg[2] += c == '3' ? 'x' : '.';
    }
    for (int d = 0; d < 5; ++d) b.steps(p, d, grid[d]);
    for (int i = 0; i < 3; ++i) b.steps(p, 5 + i, bg[i]);
    b.steps(p, 8, p ? "....x.......x..." : "....x.......x.x.");
    b.steps(p, 9, "......x.......x.");
    b.steps(p, 10, "x.......x..x....");
    b.steps(p, 11, "....x.......x...");
    b.steps(p, 12, "x.x.x.x.x.x.x.xx");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0017
void summit(B& b) {
  arena(b);
  const int n = 5;
  // Flutes over a slow windmill; what it throws out falls into the black hole.
  auto flute = I::keys(b, B::Triangle, n, 1, kKeysY, 0, {0, 1, 2, 3, 4}, 0.7f, 3);
  b.cross(1530, 150, 1.6f, 1.0f);
  b.blackHole(2350, -500, 1.4f);
  b.blackHole(750, -500, 1.0f);
  // Plucked bass on bells: static balls under the bass sources.
  auto bass = I::keys(b, B::Circle, n, 0, kKeysY, 5, {0, 2, 3, 4}, 0.8f);
  for (int d : {0, 2, 3, 4}) b.staticBall(B::Square, B::noteX(d, n, 0), -300, 0.5f);
  auto kit = I::drums(b, B::Rectangle, kKeysY + 250, 9, {0, 3, 4}, 0.9f);
  const char* f[2] = {"4.......3.2.....", "2.......1.0....."};
  const char* bl[2] = {"0.......3.......", "2.......4...0..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, flute, p, f[p]);
    I::play(b, bass, p, bl[p]);
    I::hit(b, kit, p, 0, "x.........x.....");
    I::hit(b, kit, p, 3, "....x.......x...");
    I::hit(b, kit, p, 4, "..x..x..x..x..x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- 0018
// 16th acid bass through a resonant filter swept by two falling pads that
// bounce on lines; an LFO bends the lead's pitch, another its length.
void acidRain(B& b) {
  floorLine(b);
  b.line(-1500, -300, -1100, -300);
  b.line(2150, -300, 2500, -300);
  b.fxPad(-1300, 900, 0.9f, 0, true);
  b.fxPad(2320, 700, 0.9f, 1, true);
  const int n = 7;
  auto bass = I::keys(b, B::Circle, n, 0, kKeysY, 0, {0, 2, 3, 4, 6}, 0.7f);
  int lead = b.source(B::Square, B::noteX(4, n, 1), kKeysY, 0.8f, 5);
  b.lfo(B::noteX(4, n, 1), 1600, B::WaveSine, B::Pitch, 0.3f, 0.0f, 1.0f, lead, -1);
  auto pad = I::keys(b, B::Triangle, n, 1, kKeysY, 6, {0, 2}, 0.7f);
  b.lfo(B::noteX(0, n, 1), 1600, B::WaveRamp, B::Length, 0.6f, 0.1f, 0.9f, pad.ids[0], -1);
  auto kit = I::drums(b, B::Rectangle, kKeysY + 250, 8, {0, 2, 3, 4, 5}, 0.9f);
  const char* bl[2] = {"0000300200060030", "0003004000020030"};
  for (int p = 0; p < 2; ++p) {
    std::string line;
    for (char c : std::string(bl[p])) line += c;
    // Ghost notes every other 16th: only the written degrees sound.
    std::string played;
    for (size_t i = 0; i < line.size(); ++i) played += (i % 2 == 1 && line[i] == '0') ? '.' : line[i];
    I::play(b, bass, p, played);
    b.steps(p, 5, "......x.......x.");
    I::play(b, pad, p, p ? "2..............." : "0...............");
    I::hit(b, kit, p, 0, "x...x...x...x...");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 3, "...........x....");
    I::hit(b, kit, p, 4, "x.xxx.xxx.xxx.xx");
    I::hit(b, kit, p, 5, "..x...x...x...x.");
  }
  b.arrangement({0, 0, 1, 0});
}

// ---------------------------------------------------------------- 0019
void grandTour(B& b) {
  const int n = 7;
  // Left: the car in a shallow valley under the bass drops.
  b.line(-1500, -400, -950, -700);
  b.line(-1000, -700, -400, -700);
  b.line(-450, -700, 100, -400);
  b.car(-700, -630);
  auto bass = I::keys(b, B::Circle, n, -1, kKeysY, 0, {0, 3, 4}, 0.8f);
  // Right: a closed box with the clavinet's sources, two bumpers and a turning
  // wheel with an LFO on its spin.
  b.line(1050, -700, 2400, -700);
  b.line(1050, -700, 1050, 500);
  b.line(2400, -700, 2400, 500);
  b.line(1050, 500, 2400, 500);
  b.bumper(1350, -250, 0.8f);
  b.bumper(2100, -250, 0.8f);
  int w = b.wheel(1725, -100, 1.2f, 2.0f);
  b.lfo(1725, 800, B::WaveSine, B::Spin, 0.5f, 0.0f, 1.0f, w, 2.0f);
  auto clav = I::keys(b, B::Square, n, 1, 350, 3, {0, 2, 4, 5}, 1.1f, 2);
  // Middle: drums; the snare's balls hit a switcher that wakes the trumpet.
  b.line(50, kFloorY, 1000, kFloorY);
  auto kit = I::drums(b, B::Rectangle, kKeysY, 7, {0, 2, 4, 5}, 0.7f);
  int trumpet = b.source(B::Triangle, B::noteX(4, n, 1), kKeysY + 250, 0.7f, 11);
  b.setInactive(trumpet);
  b.switcher(B::drumX(2), -200, 0.8f, 8, trumpet, false);
  b.fxPad(-1300, 1500, 0.9f, 1, false);
  const char* cl[2] = {"0.2.4.5.4.2.0...", "5.4.2.0.2.4.5..."};
  for (int p = 0; p < 2; ++p) {
    I::play(b, bass, p, p ? "4.......3......." : "0.......3...4...");
    I::play(b, clav, p, cl[p]);
    b.steps(p, 11, "x.....x.....x...");
    I::hit(b, kit, p, 0, "x.......x.......");
    I::hit(b, kit, p, 2, "....x.......x...");
    I::hit(b, kit, p, 4, "x.x.x.x.x.x.x.x.");
    I::hit(b, kit, p, 5, "......x.......x.");
  }
  b.arrangement({0, 1});
}

// ---------------------------------------------------------------- homestage
// The home page's background: circles of one family pass through each other,
// so their orbits round the planet never change; nothing here sounds.
void home(B& b) {
  b.planet(512, 384, 1.5f);
  const float radii[] = {330, 420, 520, 640, 760};
  for (int i = 0; i < 5; ++i) {
    float a = 1.1f * i;
    b.ball(B::Circle, 512 + radii[i] * std::cos(a), 384 + radii[i] * std::sin(a), 0.35f + 0.08f * i);
  }
  b.staticBall(B::Square, -450, 1000, 0.6f);
  b.staticBall(B::Triangle, 1500, -250, 0.7f);
  b.staticBall(B::Rectangle, 1450, 1050, 0.5f);
}

// The stage adds a root only to the custom scale a scale object picks: with no
// scale object it plays the default scale on C. So a song in one key also holds
// a still scale object, in the top-left corner out of every ball's way, whose
// one custom scale is the song's scale on its root.
std::function<void(B&)> inKey(std::function<void(B&)> compose) {
  return [compose = std::move(compose)](B& b) {
    compose(b);
    b.scaleObject(-1380, 1780, 0.8f, false);
  };
}

DemoSong song(const char* name, const char* title, int kitset, int scale, int root, float bpm,
              std::function<void(B&)> compose) {
  DemoSong s;
  s.speed = kSpeed;
  s.gravity = kGravity;
  s.name = name;
  s.title = title;
  s.kitset = kitset;
  s.scale = scale;
  s.root = root;
  s.bpm = bpm;
  s.compose = std::move(compose);
  return s;
}

std::vector<DemoSong> makeSongs() {
  std::vector<DemoSong> v;
  v.push_back(song("0000", "Soft steps", 0, Major, 0, 100, inKey(softSteps)));
  v.back().effects = {Chorus, Delay};
  v.push_back(song("0001", "Orbital", 3, PentMinor, 9, 84, inKey(orbital)));
  v.back().effects = {Plate, Delay};
  v.push_back(song("0002", "Event horizon", 6, Balinese, 4, 76, inKey(eventHorizon)));
  v.back().effects = {Chorus, Delay};
  v.push_back(song("0003", "Crosswalk", 2, Minor, 2, 118, inKey(crosswalk)));
  v.back().swing = 0.2f;
  v.back().effects = {Chorus, Phaser};
  v.push_back(song("0004", "Scale drift", 10, PentMajor, 0, 92, scaleDrift));
  v.back().customscales = {{PentMajor, 0}, {Minor, 9}, {Major, 5}};
  v.back().effects = {Delay, Chorus};
  v.push_back(song("0005", "Pinball", 1, PentMajor, 7, 124, inKey(pinball)));
  v.back().effects = {Delay, Phaser};
  v.push_back(song("0006", "Sprinklers", 11, Minor, 7, 110, inKey(sprinklers)));
  v.back().effects = {StereoPhaser, Delay};
  v.push_back(song("0007", "Road trip", 4, PentMinor, 4, 140, inKey(roadTrip)));
  v.back().effects = {Delay, Overdrive};
  v.push_back(song("0008", "Cradle", 13, Arabic, 2, 104, inKey(cradle)));
  v.back().effects = {Chorus, Compressor};
  v.push_back(song("0009", "Wah", 8, Major, 5, 96, inKey(wah)));
  v.back().effects = {Filter, Delay};
  v.push_back(song("0010", "Rebound", 14, PentMajor, 5, 108, inKey(rebound)));
  v.back().effects = {Chorus, Delay};
  v.push_back(song("0011", "Clockwork", 5, Minor, 9, 88, inKey(clockwork)));
  v.back().effects = {Delay, Chorus};
  v.push_back(song("0012", "Slap wheels", 12, PentMinor, 11, 98, inKey(slapWheels)));
  v.back().effects = {Compressor, Delay};
  v.push_back(song("0013", "Gravity waves", 7, Balinese, 9, 120, inKey(gravityWaves)));
  v.back().effects = {FormSweep, Delay};
  v.push_back(song("0014", "Power cuts", 15, Arabic, 0, 128, inKey(powerCuts)));
  v.back().effects = {Dalek, Delay};
  v.push_back(song("0015", "Pendulum clock", 9, Major, 10, 72, inKey(pendulumClock)));
  v.back().effects = {Plate, Chorus};
  v.push_back(song("0016", "Binary stars", 16, PentMinor, 2, 90, inKey(binaryStars)));
  v.back().effects = {Delay, Chorus};
  v.push_back(song("0017", "Summit", 17, PentMajor, 2, 80, inKey(summit)));
  v.back().effects = {Plate, PitShift};
  v.push_back(song("0018", "Acid rain", 18, Minor, 0, 132, inKey(acidRain)));
  v.back().effects = {Filter, Delay};
  v.push_back(song("0019", "Grand tour", 21, Major, 7, 114, inKey(grandTour)));
  v.back().effects = {Formant, Delay};
  v.push_back(song("homestage", "Home", 20, PentMajor, 0, 100, home));
  v.back().zoom = 0.45f;
  v.back().viewcenter = {512, 384};
  v.back().speed = 0.4f;
  return v;
}

}  // namespace

const std::vector<DemoSong>& demoSongs() {
  static const std::vector<DemoSong> songs = makeSongs();
  return songs;
}
