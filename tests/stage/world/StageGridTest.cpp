// Grid layout (spacing and alphas for the scale, kit, zoom and skin) and
// magnetism.
#include <cmath>
#include <map>

#include "stage/StageFixture.h"

namespace stagetest {
namespace {

// World x of each laid-out vertical line with its alpha.
std::map<long, float> verticals(const MStage& s) {
  std::map<long, float> out;
  for (const auto& l : s.gridlines()) {
    if (l->axis() != 0) continue;
    const double x = s.stageViewToWorld(l->getpos()).x;
    // Keys are tenths of a world point, rounded, so a line at 204.8 is found under 2048 without
    // comparing doubles.
    out[std::lround(x * 10)] = l->alpha();
  }
  return out;
}


// Five notes share a 1024-point column, so lines stand 1024 / 5 = 204.8 apart. The view's left
// edge at -1536 is 7.5 spacings left of zero, and the first line falls on the whole multiple
// inside it: -7 x 204.8 = -1433.6.
TEST_F(StageTest, FiveNoteGridAfterSongLoad) {
  for (int skin : {0, 1}) {
    auto s = makeStage();
    s->currentskin = skin;
    s->resetvalues();
    s->updategrid();
    // Skin 1 doubles each alpha checked below.
    const float o = skin == 1 ? 2.0f : 1.0f;
    const cpVect c = s->stageViewToWorld(cpvzero);
    EXPECT_DOUBLE_EQ(c.x, -1536);
    EXPECT_DOUBLE_EQ(c.y, -1152);
    auto v = verticals(*s);
    EXPECT_EQ(v.begin()->first, -14336);  // first line at -1433.6
    EXPECT_FLOAT_EQ(v.at(-14336 + 2048), 0.05f * o);
    EXPECT_FLOAT_EQ(v.at(-10240), 0.25f * o);  // x = -1024
    EXPECT_FLOAT_EQ(v.at(0), 0.1f * o);
    EXPECT_FLOAT_EQ(v.at(10240), 0.1f * o);
    EXPECT_FLOAT_EQ(v.at(2048), 0.05f * o);
    // Horizontal lines every 192 points of the world.
    double prev = NAN;
    int strong = 0;
    // Horizontal lines start at index 200 of the list, after the vertical ones.
    for (size_t j = 200; j < 210; ++j) {
      const double y = s->stageViewToWorld(s->gridlines()[j]->getpos()).y;
      // NAN marks the first line, which has no predecessor to measure from.
      if (!std::isnan(prev)) {
        EXPECT_NEAR(y - prev, 192, 1e-3);
      }
      prev = y;
      strong += s->gridlines()[j]->alpha() == 0.25f * o;
    }
    EXPECT_GE(strong, 1);
  }
}

TEST_F(StageTest, FarZoomSpacing) {
  auto s = makeStage();
  s->resetvalues();
  s->zoom_ratio = 0.05f;
  s->updategrid();
  const auto& g = s->gridlines();
  // Zoomed this far out, the lines within a column are dropped: one line per 1024 points across
  // and one per 768 up.
  EXPECT_NEAR(s->stageViewToWorld(g[1]->getpos()).x - s->stageViewToWorld(g[0]->getpos()).x, 1024, 1e-2);
  EXPECT_NEAR(s->stageViewToWorld(g[201]->getpos()).y - s->stageViewToWorld(g[200]->getpos()).y, 768, 1e-2);
}

TEST_F(StageTest, SelectedRhythmicBallGivesSixLinesPerColumn) {
  setFamilyKit(2, false);
  auto s = makeStage();
  s->resetvalues();
  s->zoom_ratio = 1;
  auto tri = ball(*s, 2, 1, 100, 100);
  // Selecting lays the grid out again by itself; no updategrid call is needed here or after
  // deselecting.
  s->setselectionobject(tri);
  const auto& g = s->gridlines();
  EXPECT_NEAR(s->stageViewToWorld(g[1]->getpos()).x - s->stageViewToWorld(g[0]->getpos()).x, 1024.0 / 6, 1e-3);
  s->setselectionobject(nullptr);
  EXPECT_NEAR(s->stageViewToWorld(g[1]->getpos()).x - s->stageViewToWorld(g[0]->getpos()).x, 204.8, 1e-3);
}

TEST_F(StageTest, HiddenGridAndEmptyScaleLayOutNothing) {
  auto s = makeStage();
  s->resetvalues();
  s->updategrid();
  const cpVect before = s->gridlines()[3]->getpos();
  s->gridsethidden(true);
  // The new zoom would move the line if the hidden grid were laid out.
  s->zoom_ratio = 1;
  s->updategrid();
  EXPECT_EQ(s->gridlines()[3]->getpos().x, before.x);
  s->gridsethidden(false);
  // The grid is visible again, so only the empty scale can stop the layout.
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(99, 0));  // no notes
  s->updategrid();
  EXPECT_EQ(s->gridlines()[3]->getpos().x, before.x);
  EXPECT_EQ(s->convertwithmagnetism(cpv(290, 77)).x, 290);
}

TEST_F(StageTest, MagnetismSnapsToTheNextLineWithinHalfASpacing) {
  auto s = makeStage();
  s->resetvalues();
  s->zoom_ratio = 1;
  s->updategrid();
  struct Case {
    double x, snapped;
  };
  // The midpoint between 204.8 and 409.6 is 307.2: 290 falls below it and snaps back, 310 lies
  // above and snaps forward.
  for (Case c : {Case{290, 204.8}, Case{310, 409.6}, Case{205, 204.8}}) {
    const cpVect p = s->convertwithmagnetism(cpv(c.x, 100));
    EXPECT_NEAR(p.x, c.snapped, 1e-3) << c.x;
  }
  // A stage of mode 1 leaves x alone, where 290 snapped to 204.8 above.
  MStage home(1);
  EXPECT_EQ(home.convertwithmagnetism(cpv(290, 10)).x, 290);
}

}  // namespace
}  // namespace stagetest
