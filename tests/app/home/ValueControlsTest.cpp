// Value bar roles, the angle bar and the mixer knob under synthetic drags.
#include <algorithm>
#include <cmath>

#include "HomeFakes.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/MixerKnobView.h"
#include "app/controls/SliderBar.h"
#include "app/controls/SliderBarAngle.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Time stands still unless a test or the bar sets it, and play() only raises the flag, so the
// expected texts are exact.
struct FakePlayer : AudioPlayer {
  double time = 0, length = 120;
  bool playing = false;
  double currentTime() const override { return time; }
  double duration() const override { return length; }
  bool isPlaying() const override { return playing; }
  void play() override { playing = true; }
  void setCurrentTime(double t) override { time = t; }
};

// The bar starts at window x 100 and is 400 points wide: window x 300 is bar position 200, half of
// the range.
struct BarFixture : HomeFixture {
  std::shared_ptr<SliderBar> bar;
  void makeBar(int role, int tag = 0) {
    bar = std::make_shared<SliderBar>(Rect{100, 200, 400, 50});
    bar->setTag(tag);
    bar->updateWithRole(role);
    window->rootView().addSubview(bar);
  }
  // One touch ending at bar position x (points from the bar's left edge);
  // positions off the bar are reached by a drag that starts on it.
  void touch(double x) {
    // Only the press is clamped. For x = -20 it lands at window x 101, on the bar, and the move
    // and the lift go to 80, past the left end.
    window->touchBegan(1, {100 + std::clamp(x, 1.0, 399.0), 225});
    window->touchMoved(1, {100 + x, 225});
    window->touchEnded(1, {100 + x, 225});
  }
  std::string value() const { return bar->valueofflabel()->text(); }
};

}  // namespace

// Text and stored value are checked apart because they can differ. At 360 of 400 the lifetime
// reads 27, which is 0.9 * 30, but stores 26, which is 1 + 0.9 * 28 without its fraction. At
// 134.4, or 33.6%, speed and timescale both store 0.01 + 0.336 * 0.99 = 0.34264, yet speed reads
// 34% and timescale 33%.
TEST_F(BarFixture, RolesMapTouchesToModelValuesAndTexts) {
  struct Case {
    int role;
    double x;
    std::string text;
    // Reads the value from the fixture after the touch, so one table can cover fields of both the
    // stage and the engine.
    std::function<double(const BarFixture&)> model;
    double expect;
  } cases[] = {
      {1, 400, "INF", [](auto& f) { return f.stage.lifetime; }, 29},
      {1, 200, "15", [](auto& f) { return f.stage.lifetime; }, 15},
      {1, 360, "27", [](auto& f) { return f.stage.lifetime; }, 26},
      {2, 100, "25%", [](auto& f) { return f.stage.impulse; }, 0.25},
      {3, 0, "0%", [](auto& f) { return f.stage.speed; }, 0.01},
      {3, 400, "100%", [](auto& f) { return f.stage.speed; }, 1.0},
      {3, 134.4, "34%", [](auto& f) { return f.stage.speed; }, 0.34264},
      {7, 134.4, "33%", [](auto& f) { return f.stage.timescale; }, 0.34264},
      {7, 400, "100%", [](auto& f) { return f.stage.timescale; }, 1.0},
      {7, 0, "0%", [](auto& f) { return f.stage.timescale; }, 0.01},
      {4, 400, "100%", [](auto& f) { return f.stage.gravity; }, 2.0},
      {4, -20, "0%", [](auto& f) { return f.stage.gravity; }, 0.0},
      {5, 400, "300 BPM", [](auto& f) { return f.engine.unit; }, 1.0},
      {6, 200, "50%", [](auto& f) { return f.stage.angvel; }, 7.5 * kPi / 2},
      {8, 430, "100%", [](auto& f) { return f.stage.lfofreq; }, 1.0},
      {10, 200, "32", [](auto& f) { return f.stage.threshold; }, 32},
      {0, 400, "100%", [](auto& f) { return f.stage.t; }, 10.0},
  };
  // Without a selected object the size role leaves the model alone, as the undo test below relies
  // on.
  stage.selected = stage.source = stage.lfo = stage.switcher = true;
  for (const auto& c : cases) {
    makeBar(c.role);
    touch(c.x);
    EXPECT_EQ(value(), c.text) << "role " << c.role << " x " << c.x;
    EXPECT_EQ(bar->valueonlabel()->text(), c.text);
    EXPECT_NEAR(c.model(*this), c.expect, 1e-4) << "role " << c.role << " x " << c.x;
    bar->removeFromSuperview();
  }
}

// Window x 300 is half the bar, and the size runs from 1.5 to 10: 1.5 + 0.5 * 8.5 = 5.75. The
// order of the calls is part of what is checked.
TEST_F(BarFixture, SizeRoleRebuildsTheObjectAndReports) {
  stage.selected = true;
  makeBar(0);
  window->touchBegan(1, {300, 225});
  window->touchEnded(1, {300, 225});
  EXPECT_FLOAT_EQ(stage.t, 5.75f);
  EXPECT_FLOAT_EQ(stage.transformratio, 5.75f);
  // Press and release each write the size: the same sequence twice.
  const std::vector<std::string> once{
      "imgviewtransformupdate", "shapetransformupdate", "setLayers", "setImgsize", "imgupdate", "updateframe",
      "addobjectevent"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(stage.calls, twice);
  EXPECT_EQ(tutorial.reported, (std::vector<int>{80, 80}));
}

// The three events of one drag make one undo step but three saves. With nothing selected the fill
// still moves, to 300 - 100 = 200 points.
TEST_F(BarFixture, DragIsOneUndoStepAndMarksTheSongAtEveryEvent) {
  makeBar(0);  // no object selected
  window->touchBegan(1, {150, 225});
  window->touchMoved(1, {250, 225});
  window->touchEnded(1, {300, 225});
  EXPECT_EQ(stage.undos, 1);
  EXPECT_EQ(songs.saves, 3);
  EXPECT_DOUBLE_EQ(bar->valueview()->frame().size.width, 200);  // the fill follows the finger
  EXPECT_FLOAT_EQ(stage.t, 1.5f);                               // the model is untouched
  EXPECT_EQ(bar->titleofflabel()->text(), Strings::localized("Object - Size"));
}

TEST_F(BarFixture, FillAndClippedDarkTexts) {
  makeBar(3);
  bar->updaterender(300);
  EXPECT_EQ(bar->valueview()->frame(), (Rect{0, 0, 300, 50}));
  // updaterender takes a fill in points, while update works it out from the model: (0.505 - 0.01)
  // / 0.99 = 0.5, so 200 of 400 points.
  stage.speed = 0.505f;
  bar->update();
  EXPECT_NEAR(bar->valueview()->frame().size.width, 200, 1e-3);
  EXPECT_EQ(value(), "50%");
}

// Wherever the fill ends, the title and the value are each drawn whole in one
// colour over it: dark once the fill reaches the text's middle, light before,
// rimmed in the other colour, never cut in two by the fill's edge.
TEST_F(BarFixture, EachTextIsDrawnWholeInOneColourRimmedInTheOther) {
  makeBar(3);
  // The label's frame can be wider than its text, so the ends are measured from the side the text
  // is aligned to.
  auto extent = [this](const Label& l) {  // the text's left and right ends in the bar
    const Rect f = l.convertRectTo(l.bounds(), bar.get());
    const double w = l.textSize().width;
    return l.textAlignment() == TextAlignment::Right ? std::pair{f.maxX() - w, f.maxX()}
                                                     : std::pair{f.minX(), f.minX() + w};
  };
  // Steps of 2.5 are exact in binary, so the loop does reach the full width of 400.
  for (double p = 0; p <= 400; p += 2.5) {
    SCOPED_TRACE(p);
    bar->updaterender(p);
    for (const Label* l : {bar->titleonlabel(), bar->valueonlabel()}) {
      SCOPED_TRACE(l->text());
      const auto [left, right] = extent(*l);
      // The colours swap at the text's middle, that point included: a text from 20 to 80 turns
      // dark at a fill of 50.
      const bool over = p >= (left + right) / 2;
      EXPECT_EQ(l->textColor(), over ? ControlsLook::nearblack : ControlsLook::cream);
      EXPECT_EQ(l->haloColor(), over ? ControlsLook::cream : ControlsLook::nearblack);
      EXPECT_GT(l->haloWidth(), 0);
      // Its clipping view holds the whole text, whatever the fill.
      const Rect clip = l->superview()->convertRectTo(l->superview()->bounds(), bar.get());
      // The rim reaches beyond the text by its own width, so the clipping view must leave that
      // much room on both sides.
      EXPECT_LE(clip.minX(), left - l->haloWidth());
      EXPECT_GE(clip.maxX(), right + l->haloWidth());
    }
  }
}

// Giving a bar a new role must clear what the first role built. A second gesture recognizer left
// behind would handle the same drag twice.
TEST_F(BarFixture, SecondRoleReplacesTheFirstSetOfSubviews) {
  makeBar(3);
  const size_t count = bar->subviews().size();
  bar->updateWithRole(4);
  EXPECT_EQ(bar->subviews().size(), count);
  EXPECT_EQ(bar->gestureRecognizers().size(), 1u);
  EXPECT_EQ(bar->titleofflabel()->text(), Strings::localized("Settings - Gravity"));
}

TEST_F(BarFixture, DryWetUsesTheTagAsSlotAndIgnoresOthers) {
  makeBar(9, 1);
  touch(100);
  EXPECT_FLOAT_EQ(engine.drywet[1], 0.25f);
  EXPECT_EQ(value(), "25%");
  // This bar lies over the first one, in the same place. Were tag 5 written to a slot, or the
  // touch taken by the first bar, one of the two values below would become 0.75.
  makeBar(9, 5);
  touch(300);
  EXPECT_FLOAT_EQ(engine.drywet[0], 0.5f);
  EXPECT_FLOAT_EQ(engine.drywet[1], 0.25f);
}

// The bar is a position in the recording: 75 of 120 seconds fills 250 of 400 points. A touch at
// 100 seeks to 30 seconds and starts the paused player, and being no edit of the song it makes
// neither an undo step nor a save.
TEST_F(BarFixture, PlaybackShowsTimeAndStateAndDragPlays) {
  makeBar(12);
  bar->updaterender(0);
  EXPECT_EQ(value(), "");
  EXPECT_EQ(bar->titleofflabel()->text(), "");
  auto player = std::make_shared<FakePlayer>();
  player->time = 75;
  bar->setaudioplayer(player);
  bar->update();
  EXPECT_EQ(value(), "01:15");
  EXPECT_EQ(bar->titleofflabel()->text(), Strings::localized("Export - Paused"));
  EXPECT_NEAR(bar->valueview()->frame().size.width, 250, 1e-9);
  touch(100);
  EXPECT_TRUE(player->playing);
  EXPECT_DOUBLE_EQ(player->time, 30);
  EXPECT_EQ(value(), "00:30");
  EXPECT_EQ(bar->titleofflabel()->text(), Strings::localized("Export - Playing"));
  EXPECT_EQ(stage.undos, 0);
  EXPECT_EQ(songs.saves, 0);
  // At time 0 the bar shows the whole length, 120 seconds, and no state, although the player still
  // counts as playing.
  player->time = 0;
  bar->update();
  EXPECT_EQ(value(), "02:00");
  EXPECT_EQ(bar->titleofflabel()->text(), "");
}

// The text runs a quarter turn behind the stored angle: pi/2 reads 0°. Unlike the size bar this
// drag makes no undo step, but it too saves at each of the three events.
TEST_F(BarFixture, AngleBarTurnsAQuarterPer75PointsLeft) {
  stage.selected = stage.source = true;
  auto angle = std::make_shared<SliderBarAngle>(Rect{100, 300, 400, 50});
  window->rootView().addSubview(angle);
  angle->update();
  EXPECT_EQ(angle->valuelabel()->text(), "270°");
  window->touchBegan(1, {300, 325});
  window->touchMoved(1, {225, 325});
  window->touchEnded(1, {225, 325});
  EXPECT_NEAR(stage.angle, kPi / 2, 1e-5);
  EXPECT_EQ(angle->valuelabel()->text(), "0°");
  EXPECT_EQ(stage.undos, 0);
  EXPECT_EQ(songs.saves, 3);
}

namespace {

// The knob is built with 2 and a role, and the two together are the key of its value in the
// stage's mixer map.
struct KnobFixture : HomeFixture {
  std::shared_ptr<MixerKnobView> knob;
  void makeKnob(int role) {
    knob = std::make_shared<MixerKnobView>(Rect{100, 100, 80, 80}, 2, role);
    window->rootView().addSubview(knob);
  }
  // The press lands on the knob; a positive dy goes down the screen and lowers the value. The drag
  // may end far outside the knob.
  void drag(double dy) {
    window->touchBegan(1, {140, 130});
    window->touchMoved(1, {140, 130 + dy});
    window->touchEnded(1, {140, 130 + dy});
  }
};

}  // namespace

// The travel is scaled to the room left on that side: from 0.7, 60 points cover half the way to
// the limit, so up gives 0.7 + 0.15 and down 0.7 - 0.35. At 200 points the value stops at the
// limit.
TEST_F(KnobFixture, VerticalDragsTurnTheValue) {
  struct Case {
    double dy, expect;
  } cases[] = {{-60, 0.85}, {60, 0.35}, {-200, 1.0}, {200, 0.0}};
  makeKnob(0);
  for (const auto& c : cases) {
    stage.mixer[std::make_pair(2, 0)] = 0.7f;
    // The map is written behind the knob's back, so the knob has to be told to take the value over
    // before the drag starts from it.
    knob->songupdaterender();
    // Keeps this press from counting as the second touch of a pair with the previous case, which
    // would reset the value to the default.
    advance(0.5);
    drag(c.dy);
    EXPECT_NEAR(knob->value(), c.expect, 1e-6) << c.dy;
    EXPECT_NEAR(stage.mixer[std::make_pair(2, 0)], c.expect, 1e-6) << c.dy;
  }
}

// The value must come from the distance to the press, not from adding up the moves: 60 up gives
// 0.85, and 60 down from there would give 0.425 and not 0.7. Unlike the bars, the knob saves once,
// at the lift.
TEST_F(KnobFixture, BackToTheStartRestoresTheValueAndSavingWaitsForTheLift) {
  makeKnob(0);
  stage.mixer[std::make_pair(2, 0)] = 0.7f;
  knob->songupdaterender();
  window->touchBegan(1, {140, 130});
  window->touchMoved(1, {140, 70});
  window->touchMoved(1, {140, 130});
  EXPECT_NEAR(knob->value(), 0.7, 1e-6);
  EXPECT_EQ(songs.saves, 0);
  window->touchEnded(1, {140, 130});
  EXPECT_EQ(songs.saves, 1);
}

TEST_F(KnobFixture, SecondTouchWithinThreeTenthsResetsToTheDefault) {
  struct Case {
    double gap;
    float expect;
  } cases[] = {{0.2, 0.5f}, {0.4, 0.9f}};
  makeKnob(1);
  for (const auto& c : cases) {
    // Separates the first touch of this case from the last touch of the one before; only the gap
    // below may decide on a reset.
    advance(1);
    stage.mixer[std::make_pair(2, 1)] = 0.9f;
    knob->songupdaterender();
    window->touchBegan(1, {140, 130});
    window->touchEnded(1, {140, 130});
    advance(c.gap);
    window->touchBegan(1, {140, 130});
    window->touchEnded(1, {140, 130});
    EXPECT_FLOAT_EQ(stage.mixer[std::make_pair(2, 1)], c.expect) << c.gap;
  }
}

// No time passes between creation and touch. A knob that took its creation for an earlier touch
// would reset 0.2 to the default here.
TEST_F(KnobFixture, FirstTouchRightAfterCreationKeepsTheValue) {
  stage.mixer[std::make_pair(2, 0)] = 0.2f;
  makeKnob(0);
  knob->songupdaterender();
  window->touchBegan(1, {140, 130});
  window->touchEnded(1, {140, 130});
  EXPECT_FLOAT_EQ(stage.mixer[std::make_pair(2, 0)], 0.2f);
}

TEST_F(KnobFixture, PictureTurnsWithTheValue) {
  makeKnob(3);
  stage.mixer[std::make_pair(2, 3)] = 0;
  knob->songupdaterender();
  const auto t = knob->imgview()->transform();
  // For a pure rotation a is the cosine and b the sine, so atan2 gives back the angle. The lowest
  // value, 0, stands at -135 degrees.
  EXPECT_NEAR(std::atan2(t.b, t.a), -3 * kPi / 4, 1e-6);
  EXPECT_EQ(knob->titlelabel()->text(), Strings::localized("Mixer - Pan"));
}
