// Kept pictures of drawings made only on request: a label over moving
// pictures is laid out once, drawn again after setNeedsDisplay or a resize,
// and its frames are exactly those of the same label drawn directly at every
// frame, at both screen scales, plain, translucent, inside an opacity group
// and on fractional positions. A rotated label is drawn directly.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerChangeScene.h"

using namespace tarvo;
using namespace tarvo::testscene;

namespace {

// A label that counts its layouts.
struct CountingLabel : Label {
  int draws = 0;
  void drawRect(cairo_t* cr, const Rect& rect) override {
    ++draws;
    Label::drawRect(cr, rect);
  }
};

struct Placing {
  const char* name;
  Rect frame;
  double alpha;       // the label's own opacity
  double groupAlpha;  // 1: no group around it
};

const Placing kPlacings[] = {
    {"whole points", {10, 20, 150, 30}, 1, 1},
    {"fractional points", {10.3, 20.6, 150.4, 30.2}, 1, 1},
    {"translucent", {10.3, 20.6, 150, 30}, 0.7, 1},
    {"in an opacity group", {10.3, 20.6, 150, 30}, 1, 0.6},
};

// A window with balls moving under a label, in a group when asked.
struct LabelScene {
  std::unique_ptr<Window> window;
  std::shared_ptr<CountingLabel> label;
  std::shared_ptr<View> holder;
  std::vector<LayerRef> balls;
  double t = 0;

  LabelScene(double scale, const Placing& p, bool keepsPicture) {
    window = std::make_unique<Window>(Window::Options{{200, 100}, scale, true, ""});
    window->rootView().setBackgroundColor(Color::rgb(0x203040));
    for (int i = 0; i < 3; ++i) {
      auto b = Layer::create();
      b->setBounds({0, 0, 24, 24});
      b->setContents(solid(24, 24, 0.9, 0.4 + 0.2 * i, 0.1, 0.9));
      window->rootView().layer().addSublayer(b);
      balls.push_back(b);
    }
    holder = std::make_shared<View>(Rect{0, 0, 200, 100});
    holder->setAlpha(p.groupAlpha);
    window->rootView().addSubview(holder);
    label = std::make_shared<CountingLabel>();
    label->setFrame(p.frame);
    label->setAlpha(p.alpha);
    label->setText("Drag across the stage");
    label->setTextColor(Color(0.86, 0.79, 0.71, 1));
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(Font::systemFont(19));
    // The reference draws the label at every frame, as drawings that change
    // at any time are drawn.
    label->layer().setDrawsOnlyOnRequest(keepsPicture);
    holder->addSubview(label);
    // A second layer in the holder makes it a group below full opacity.
    auto dot = std::make_shared<View>(Rect{180, 80, 8, 8});
    dot->setBackgroundColor(Color::white());
    holder->addSubview(dot);
    step();
  }

  void step() {
    t += 0.37;
    for (size_t i = 0; i < balls.size(); ++i)
      balls[i]->setPosition({100 + 70 * std::sin(t + double(i)), 35 + 20 * std::cos(1.3 * t + double(i))});
  }
};

struct BackingStoreTest : ::testing::TestWithParam<double> {
  void SetUp() override { Animator::shared().resetForTests(); }
  double scale() const { return GetParam(); }
};

}  // namespace

TEST_P(BackingStoreTest, ALabelUnderMovingPicturesIsLaidOutOnceAndDrawnAsDirectly) {
  for (const Placing& p : kPlacings) {
    SCOPED_TRACE(p.name);
    LabelScene kept(scale(), p, true), direct(scale(), p, false);
    for (int f = 0; f < 12; ++f) {
      const auto frame = pixels(kept.window->renderChanges());
      ASSERT_FALSE(kept.window->lastFrameStats().drawn.empty());
      ASSERT_EQ(frame, pixels(direct.window->render())) << "frame " << f;
      kept.step();
      direct.step();
    }
    EXPECT_EQ(kept.label->draws, 1);
    EXPECT_GE(direct.label->draws, 12);
    EXPECT_TRUE(kept.label->layer().backingStore().holdsPicture());
    // A snapshot draws the whole window from the same picture.
    EXPECT_EQ(pixels(kept.window->render()), pixels(direct.window->render()));
    EXPECT_EQ(kept.label->draws, 1);
  }
}

TEST_P(BackingStoreTest, ARequestOrAResizeDrawsTheLabelAgain) {
  const Placing& p = kPlacings[1];
  LabelScene kept(scale(), p, true), direct(scale(), p, false);
  auto settle = [&] {
    for (int f = 0; f < 3; ++f) {
      kept.step();
      direct.step();
      ASSERT_EQ(pixels(kept.window->renderChanges()), pixels(direct.window->render()));
    }
  };
  kept.window->renderChanges();
  ASSERT_EQ(kept.label->draws, 1);

  kept.label->setNeedsDisplay();
  settle();
  EXPECT_EQ(kept.label->draws, 2) << "drawn again once";

  kept.label->setText("Pinch to zoom");
  direct.label->setText("Pinch to zoom");
  settle();
  EXPECT_EQ(kept.label->draws, 3);

  // A new size frees the picture at once and draws the label again: directly
  // at the first frame, as a change of placement, then into a new picture.
  const Rect wider{p.frame.origin, {180, 40}};
  kept.label->setFrame(wider);
  direct.label->setFrame(wider);
  EXPECT_FALSE(kept.label->layer().backingStore().holdsPicture());
  settle();
  EXPECT_EQ(kept.label->draws, 5);
  EXPECT_EQ(kept.label->layer().backingStore().pixelWidth(),
            int(std::ceil((10.3 + 180) * scale())) - int(std::floor(10.3 * scale())));
}

TEST_P(BackingStoreTest, AMovingOrRotatedLabelIsDrawnDirectly) {
  const Placing& p = kPlacings[1];
  LabelScene kept(scale(), p, true), direct(scale(), p, false);
  kept.window->renderChanges();
  // Moving by a fraction of a pixel at every frame: no picture is kept.
  for (int f = 1; f <= 4; ++f) {
    for (auto* s : {&kept, &direct}) s->label->setCenter({85.3 + 0.25 * f, 35.6});
    ASSERT_EQ(pixels(kept.window->renderChanges()), pixels(direct.window->render()));
    EXPECT_FALSE(kept.label->layer().backingStore().holdsPicture());
  }
  const int moving = kept.label->draws;
  // At rest again: the picture is made and kept.
  for (int f = 0; f < 3; ++f) {
    kept.step();
    direct.step();
    ASSERT_EQ(pixels(kept.window->renderChanges()), pixels(direct.window->render()));
  }
  EXPECT_TRUE(kept.label->layer().backingStore().holdsPicture());
  EXPECT_EQ(kept.label->draws, moving + 1);

  for (auto* s : {&kept, &direct}) s->label->setTransform(AffineTransform::rotation(0.2));
  for (int f = 0; f < 3; ++f) {
    kept.step();
    direct.step();
    ASSERT_EQ(pixels(kept.window->renderChanges()), pixels(direct.window->render()));
  }
  EXPECT_FALSE(kept.label->layer().backingStore().holdsPicture());
  EXPECT_GE(kept.label->draws, moving + 2) << "drawn whenever damaged";
}

// A label without text draws nothing and keeps no picture of its bounds: a
// button with only an image (a tile's whole-tile button, say) holds none for
// its title. Text set again is drawn and kept as before.
TEST_P(BackingStoreTest, ALabelWithoutTextKeepsNoPicture) {
  const Placing& p = kPlacings[1];
  LabelScene kept(scale(), p, true), direct(scale(), p, false);
  std::shared_ptr<Button> button;
  for (auto* s : {&direct, &kept}) {  // the kept scene's is looked at
    button = std::make_shared<Button>(Rect{20, 50, 160, 40});
    button->setImage(solid(16, 16, 0.2, 0.6, 0.9, 1));
    s->window->rootView().addSubview(button);
  }
  auto settle = [&] {
    for (int f = 0; f < 3; ++f) {
      kept.step();
      direct.step();
      ASSERT_EQ(pixels(kept.window->renderChanges()), pixels(direct.window->render()));
    }
  };
  settle();
  EXPECT_FALSE(button->titleLabel().layer().backingStore().holdsPicture());

  ASSERT_TRUE(kept.label->layer().backingStore().holdsPicture());
  const int draws = kept.label->draws;
  kept.label->setText("");
  direct.label->setText("");
  settle();
  EXPECT_FALSE(kept.label->layer().backingStore().holdsPicture());
  EXPECT_EQ(kept.label->draws, draws) << "nothing to draw";

  kept.label->setText("Pinch to zoom");
  direct.label->setText("Pinch to zoom");
  settle();
  EXPECT_TRUE(kept.label->layer().backingStore().holdsPicture());
  EXPECT_EQ(kept.label->draws, draws + 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, BackingStoreTest, ::testing::Values(1.0, 2.0));
