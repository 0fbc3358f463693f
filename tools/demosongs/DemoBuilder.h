// DemoBuilder: writes down one demo song the way a musician places things on
// the stage: objects as the song format's object dictionaries (physics
// coordinates, y up; the stage rebuilds them), ropes between objects, and the
// sequencer steps of the song's Session.
//
// Pitch is a position: inside each 1024-point column the x position picks the
// scale degree (n notes share the column evenly) or, for a rhythmic kit, one of
// six drums; the column -1024..0 plays an octave down, 1024..2048 an octave up.
// noteX and drumX give the middle of a degree's or a drum's zone.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "stage/objects/ObjectKind.h"

class Session;

class DemoBuilder {
 public:
  static constexpr float kPi = 3.14159265f;
  static constexpr float kDown = kPi / 2;  // a source's push straight down

  // Shape families of the balls (their kinds' codes).
  enum Family {
    Circle = kindcode(ObjectKind::Circle),
    Square = kindcode(ObjectKind::Square),
    Triangle = kindcode(ObjectKind::Triangle),
    Rectangle = kindcode(ObjectKind::Rectangle)
  };
  // LFO waveforms and targets.
  enum LfoWave { WaveRamp = 0, WaveSine = 1, WaveSquare = 2 };
  enum LfoParam {
    Speed = 0,
    Gravity = 1,
    Tempo = 2,
    Size = 3,
    Volume = 4,
    Pitch = 5,
    Length = 6,
    Pan = 7,
    Impulse = 8,
    Angle = 9,
    Spin = 10,
    Mute = 11,
    DryWet = 12
  };

  struct Rope {
    int a, b;      // object IDs
    float ax, ay;  // where the rope holds a, in world coordinates
    float bx, by;  // where it holds b
  };

  explicit DemoBuilder(Session& session);

  // x of scale degree `degree` of an n-note scale, octave band -1, 0 or +1.
  static float noteX(int degree, int notes, int band = 0);
  // x of drum 0..5 of a rhythmic kit (kick first), middle band.
  static float drumX(int drum);

  // --- objects; each answers its ID ---
  int ball(int family, float x, float y, float ratio, int life = -1, float vx = 0, float vy = 0);
  int staticBall(int family, float x, float y, float ratio);
  // A static bar between two physics points.
  int line(float x1, float y1, float x2, float y2);
  // A line that moves (falls, swings on a rope).
  int movingLine(float x1, float y1, float x2, float y2);
  int source(int family, float x, float y, float ratio, int track, int life = 1, float angle = kDown,
             float push = 0.5f);
  int planet(float x, float y, float ratio);
  int blackHole(float x, float y, float ratio);
  int bumper(float x, float y, float ratio);
  int fxPad(float x, float y, float ratio, int slot, bool moving);
  int car(float x, float y);
  int cross(float x, float y, float ratio, float spin);
  int wheel(float x, float y, float ratio, float spin);
  int scaleObject(float x, float y, float ratio, bool moving);
  // An LFO attached to `target` (-1: none, it then drives speed, gravity or tempo);
  // `init` is the target's value before the LFO took it over.
  int lfo(float x, float y, int wave, int param, float rate, float lo, float hi, int target, float init);
  // A switcher that flips `target` every `threshold` hits; `on` is the state
  // its first flip leaves behind negated (true: the first flip switches off).
  int switcher(float x, float y, float ratio, int threshold, int target, bool on = true);
  // A rope from the centre of a to the centre of b.
  void rope(int a, int b);
  // A rope from the centre of a to one end of line b (its start point when `start`).
  void ropeToLineEnd(int a, int line, bool start);

  // Makes an object start switched off (a switcher turns it on).
  void setInactive(int id);
  // Gives a moving object a spin or velocity at the start.
  void setVelocity(int id, float vx, float vy);

  // --- sequencer ---
  // Sets the steps of one track of one pattern: 'x' a step, '.' or ' ' none.
  void steps(int pattern, int track, const std::string& grid);
  // Song list: the patterns in play order (song mode, looping).
  void arrangement(const std::vector<int>& patterns);

  const std::vector<tarvo::Value>& objects() const { return objects_; }
  const std::vector<Rope>& ropes() const { return ropes_; }
  Session& session() { return session_; }

 private:
  tarvo::Value& base(int type, ObjectKind kind, float x, float y, float ratio);
  tarvo::Value* find(int id);

  Session& session_;
  std::vector<tarvo::Value> objects_;
  std::vector<Rope> ropes_;
  int nextID_ = 0;
};
