// The extra fingers of the mouse: scripts of button, motion and modifier
// events against the touches they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/DesktopFingers.h"

namespace tarvo {
namespace {

// One input event: L/l left down/up, R/r right down/up, M motion, K modifiers.
struct Step {
  char what;
  // A K step never reads the position; its 0, 0 is there only to reach mods.
  double x = 0, y = 0;
  // Read by L and K alone, so a modifier that changes during a drag needs a K step of its own.
  unsigned mods = 0;
};

// One touch as the callback received it. The defaulted comparison is exact, with no tolerance on
// the doubles.
struct Sent {
  long id;
  TouchPhase phase;
  double x, y;
  bool operator==(const Sent&) const = default;
};

// Plays a script on a fresh DesktopFingers, so no finger carries over between cases, and returns
// the touches in the order they were sent. Mirrored positions follow from the centre given here: a
// Ctrl press at x 412 puts the second finger at 2 * 512 - 412 = 612.
std::vector<Sent> run(const std::vector<Step>& script) {
  std::vector<Sent> sent;
  // The callback holds sent by reference, so sent is declared first and outlives f.
  DesktopFingers f({512, 384}, [&](long id, TouchPhase ph, Point p) { sent.push_back({id, ph, p.x, p.y}); });
  for (const Step& s : script) {
    switch (s.what) {
      case 'L': f.leftDown({s.x, s.y}, s.mods); break;
      case 'l': f.leftUp({s.x, s.y}); break;
      case 'R': f.rightDown({s.x, s.y}); break;
      case 'r': f.rightUp({s.x, s.y}); break;
      case 'M': f.motion({s.x, s.y}); break;
      case 'K': f.modifiers(s.mods); break;
    }
  }
  return sent;
}

constexpr unsigned C = DesktopFingers::kCtrl, S = DesktopFingers::kShift;
constexpr long F1 = DesktopFingers::kFirst, F2 = DesktopFingers::kSecond, F3 = DesktopFingers::kThird;
constexpr TouchPhase B = TouchPhase::Began, Mv = TouchPhase::Moved, E = TouchPhase::Ended;

struct Case {
  const char* name;
  std::vector<Step> script;
  std::vector<Sent> sent;
};

// When Ctrl goes down decides the outcome: at the press it gives a mirrored pair, during a hold it
// pins the first finger at 100, 100, and motion then sends nothing until the right button is down.
// If Ctrl is released before the left button, the first finger ends at the mouse, 340, 300; if it
// is still held, at 100, 100.
TEST(DesktopFingersTest, ScriptsGiveTheFingers) {
  const Case cases[] = {
      {"plain mouse is one finger",
       {{'L', 100, 100}, {'M', 110, 100}, {'l', 110, 100}},
       {{F1, B, 100, 100}, {F1, Mv, 110, 100}, {F1, E, 110, 100}}},
      {"ctrl at press: mirrored pair around the centre",
       {{'L', 412, 384, C}, {'M', 312, 384}, {'l', 312, 384}},
       {{F1, B, 412, 384},
        {F2, B, 612, 384},
        {F1, Mv, 312, 384},
        {F2, Mv, 712, 384},
        {F1, E, 312, 384},
        {F2, E, 712, 384}}},
      {"ctrl+shift at press: a third finger at the centre",
       {{'L', 412, 384, C | S}, {'M', 472, 384}, {'l', 472, 384}},
       {{F1, B, 412, 384},
        {F2, B, 612, 384},
        {F3, B, 512, 384},
        {F1, Mv, 472, 384},
        {F2, Mv, 552, 384},
        {F1, E, 472, 384},
        {F2, E, 552, 384},
        {F3, E, 512, 384}}},
      {"ctrl while holding pins the first finger; right button is a second finger",
       {{'L', 100, 100}, {'K', 0, 0, C}, {'M', 300, 300}, {'R', 300, 300}, {'M', 340, 300}, {'r', 340, 300},
        {'K', 0, 0, 0}, {'l', 340, 300}},
       {{F1, B, 100, 100}, {F2, B, 300, 300}, {F2, Mv, 340, 300}, {F2, E, 340, 300}, {F1, E, 340, 300}}},
      {"shift adds a third finger where the second is",
       {{'L', 100, 100}, {'K', 0, 0, C}, {'R', 300, 300}, {'K', 0, 0, C | S}, {'M', 350, 300}, {'K', 0, 0, C},
        {'r', 350, 300}, {'l', 100, 100}},
       {{F1, B, 100, 100},
        {F2, B, 300, 300},
        {F3, B, 300, 300},
        {F2, Mv, 350, 300},
        {F3, E, 300, 300},
        {F2, E, 350, 300},
        {F1, E, 100, 100}}},
      {"right button without a pinned finger does nothing",
       {{'R', 300, 300}, {'r', 300, 300}, {'L', 10, 10}, {'R', 20, 20}, {'l', 10, 10}},
       {{F1, B, 10, 10}, {F1, E, 10, 10}}},
      {"pinned first finger lifts where it was",
       {{'L', 100, 100}, {'K', 0, 0, C}, {'M', 300, 300}, {'l', 300, 300}},
       {{F1, B, 100, 100}, {F1, E, 100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole lists, so an extra, missing or reordered touch fails as well; being an
    // EXPECT, it lets the later cases run.
    EXPECT_EQ(run(c.script), c.sent);
  }
}

}  // namespace
}  // namespace tarvo
