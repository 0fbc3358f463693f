// Drawing: PNG/JPEG round trips, corrupt input, and snapshots of small scenes
// compared with a tolerance (probing pixels whose colour the scene decides).
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerChangeScene.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

// The process id in the name keeps two runs of the tests at the same time from writing over each
// other's files. Within one run only the given name tells files apart, and each test removes what
// it wrote.
std::string tempPath(const std::string& name) {
  return std::string("/tmp/tarvo_ui_test_") + std::to_string(getpid()) + "_" + name;
}

// Compares the four 8-bit channels one by one, alpha included, so that a small difference in one
// cannot pass for a large one in another. The tolerance is inclusive: with 6, a channel wanted as
// 0x99 may be anything from 0x93 to 0x9F.
bool near(uint32_t argb, uint32_t want, int tol = 6) {
  for (int s = 0; s < 32; s += 8) {
    // Taken as signed numbers, since the difference below may be negative; unsigned it would wrap
    // to a huge value.
    int a = int((argb >> s) & 0xFF), b = int((want >> s) & 0xFF);
    if (std::abs(a - b) > tol) return false;
  }
  return true;
}

using testscene::solid;

// The animator is one object for the whole process, so an animation left by one test would run on
// into the next unless it is reset first.
struct RenderFixture : ::testing::Test {
  void SetUp() override { Animator::shared().resetForTests(); }
};

}  // namespace

TEST_F(RenderFixture, PngAndJpegRoundTrips) {
  auto img = solid(8, 4, 1, 0, 0, 0.5);
  std::string png = tempPath("a.png"), jpg = tempPath("a.jpg");
  ASSERT_TRUE(img->writePNG(png));
  // Read at scale 2, the 8 x 4 pixels measure 4 x 2 points. Pixels are still addressed as pixels:
  // (3, 3) below is in the last row of four.
  auto back = Image::fromFile(png, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size(), Size(4, 2));
  // Full red beside half alpha: pixel() gives the colour before it is multiplied by alpha,
  // although Cairo's surface holds it multiplied (0x80800000).
  EXPECT_TRUE(near(back->pixel(3, 3), 0x80FF0000, 2));
  auto opaque = solid(16, 16, 0.2, 0.4, 0.6);
  ASSERT_TRUE(opaque->writeJPEG(jpg, 95));
  auto j = Image::fromFile(jpg);
  ASSERT_NE(j, nullptr);
  // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, or 0x33, 0x66 and 0x99. JPEG is lossy, hence the
  // wider tolerance, and has no alpha, hence an opaque picture.
  EXPECT_TRUE(near(j->pixel(8, 8), 0xFF336699, 4));
  std::remove(png.c_str());
  std::remove(jpg.c_str());
}

TEST_F(RenderFixture, CorruptAndMissingFilesGiveNoImage) {
  // The signature is whole and only what follows is junk, so a check of the first bytes alone
  // would accept it; the refusal has to come from the decoding.
  const uint8_t junkPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
  // The first segment gives its length as 16 bytes, but the data ends after 8 of them.
  const uint8_t junkJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1};
  const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(Image::fromData(junkPng, sizeof junkPng), nullptr);
  EXPECT_EQ(Image::fromData(junkJpeg, sizeof junkJpeg), nullptr);
  EXPECT_EQ(Image::fromData(text, sizeof text), nullptr);
  EXPECT_EQ(Image::fromFile("/nonexistent/x.png"), nullptr);
  EXPECT_EQ(Image::blank(0, 10), nullptr);
}

// A picture larger than the bound on a side is damaged, whatever it holds: a
// header claiming a huge size must not make the decoder allocate for it.
TEST_F(RenderFixture, PicturesLargerThanTheBoundAreRefused) {
  const int most = Image::kMaxPixelsPerSide;
  EXPECT_GE(most, 16384);
  struct Case {
    int width, height;
    bool decodes;
  };
  // The last size accepted and the first refused, for each side on its own. The other side is 1,
  // so even the longest picture takes little memory.
  const Case cases[] = {{most, 1, true}, {1, most, true}, {most + 1, 1, false}, {1, most + 1, false}};
  for (const Case& c : cases) {
    for (const char* type : {"png", "jpg"}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "." + type);
      const std::string path = tempPath(std::string("big.") + type);
      // blank() has to make the pictures past the bound too, so that it is the reading that
      // refuses them. A Cairo image surface ends at 32767 pixels a side: with the bound raised
      // that far, the case one past it could no longer be made here.
      auto img = Image::blank(c.width, c.height);
      ASSERT_NE(img, nullptr);
      ASSERT_TRUE(std::string(type) == "png" ? img->writePNG(path) : img->writeJPEG(path));
      auto back = Image::fromFile(path);
      EXPECT_EQ(back != nullptr, c.decodes);
      if (back) {
        EXPECT_EQ(back->pixelWidth(), c.width);
      }
      std::remove(path.c_str());
    }
  }
}

TEST_F(RenderFixture, SnapshotOfASmallScene) {
  // At scale 1 a point is a pixel, so the probes below use the same coordinates as the views'
  // frames.
  Window window(Window::Options{{200, 100}, 1, true, ""});
  window.rootView().setBackgroundColor(Color::white());
  auto red = std::make_shared<View>(Rect{10, 10, 40, 40});
  red->setBackgroundColor(Color::rgb(0xFF0000));
  auto clip = std::make_shared<View>(Rect{60, 10, 40, 40});
  clip->setClipsToBounds(true);
  auto big = std::make_shared<View>(Rect{0, 0, 200, 200});  // clipped to 40 x 40
  big->setBackgroundColor(Color::rgb(0x0000FF));
  clip->addSubview(big);
  auto faded = std::make_shared<ImageView>(solid(20, 20, 0, 1, 0));
  faded->setCenter({150, 30});
  faded->setAlpha(0.5);
  auto hidden = std::make_shared<View>(Rect{110, 60, 80, 30});
  hidden->setBackgroundColor(Color::black());
  hidden->setHidden(true);
  auto turned = std::make_shared<View>(Rect{20, 60, 20, 20});
  turned->setBackgroundColor(Color::black());
  // The square turns about its centre (30, 70), and its corners then lie 14.1 points from there,
  // half its diagonal: the top one is at y = 55.9, so (30, 58) is inside. (21, 61) is about 9 away
  // both across and down, 18 in sum, and so outside the diamond.
  turned->setTransform(AffineTransform::rotation(M_PI / 4));
  // A braced list needs one element type; the image view's pointer is converted so that all five
  // are pointers to View.
  for (auto v : {red, clip, std::shared_ptr<View>(faded), hidden, turned}) window.rootView().addSubview(v);

  auto frame = window.render();
  ASSERT_NE(frame, nullptr);
  // Each probe settles one thing. (80, 70) lies inside the big blue view but below its clipping
  // parent, so it must stay white; (150, 75) lies inside the hidden view. At (150, 30) green at
  // half strength over white leaves red and blue at half, 0x80.
  struct Probe {
    int x, y;
    uint32_t argb;
  } probes[] = {
      {30, 30, 0xFFFF0000}, {5, 5, 0xFFFFFFFF},    {80, 30, 0xFF0000FF},
      {80, 70, 0xFFFFFFFF}, {150, 30, 0xFF80FF80}, {150, 75, 0xFFFFFFFF},
      {30, 70, 0xFF000000}, {30, 58, 0xFF000000},  // the turned square's top corner reaches above its frame
      {21, 61, 0xFFFFFFFF},                        // while its own corner is cut away
  };
  for (auto& p : probes)
    EXPECT_TRUE(near(frame->pixel(p.x, p.y), p.argb, 8))
        << p.x << "," << p.y << " " << std::hex << frame->pixel(p.x, p.y);
  std::string out = tempPath("scene.png");
  ASSERT_TRUE(window.snapshotPNG(out));
  auto reread = Image::fromFile(out);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->pixelWidth(), 200);
  // With the variable set, the picture stays in /tmp to be looked at.
  if (!std::getenv("TARVO_KEEP_SNAPSHOTS")) std::remove(out.c_str());
}

TEST_F(RenderFixture, ScaleTwoDoublesThePixelsAndLabelsDrawText) {
  Window window(Window::Options{{120, 40}, 2, true, ""});
  window.rootView().setBackgroundColor(Color::white());
  auto label = std::make_shared<Label>(Rect{0, 0, 120, 40});
  label->setText("WWWW");
  label->setFont(Font("DINCond-Medium", 30));
  label->setTextAlignment(TextAlignment::Center);
  window.rootView().addSubview(label);
  auto frame = window.render();
  // Fatal, because the loops below read columns up to 239.
  ASSERT_EQ(frame->pixelWidth(), 240);
  int dark = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 240; ++x)
      if ((frame->pixel(x, y) & 0xFF) < 100) ++dark;
  EXPECT_GT(dark, 200);
  // Centred: the ink is balanced around the middle column.
  int left = 0, right = 0;
  // Column 120 is the middle of 240. The conditional picks which of the two counters is
  // incremented.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 240; ++x)
      if ((frame->pixel(x, y) & 0xFF) < 100) (x < 120 ? left : right)++;
  EXPECT_NEAR(double(left) / (left + right), 0.5, 0.1);
}

TEST_F(RenderFixture, LabelShrinksToFitItsWidth) {
  Label label(Rect{0, 0, 60, 30});
  label.setFont(Font("DINCond-Medium", 20));
  label.setText("A rather long title");
  EXPECT_DOUBLE_EQ(label.effectiveFontSize(), 20);
  label.setAdjustsFontSizeToFitWidth(true);
  double shrunk = label.effectiveFontSize();
  EXPECT_LT(shrunk, 20);
  // Set at the size found, with the fitting off, the text is measured at its natural width, which
  // must fit the label's 60 points; the half point allows for rounding.
  label.setFont(label.font().withSize(shrunk));
  label.setAdjustsFontSizeToFitWidth(false);
  EXPECT_LE(label.textSize().width, 60.5);
  label.setFont(Font("DINCond-Medium", 20));
  label.setAdjustsFontSizeToFitWidth(true);
  // The factor is taken of the font's own size, which is why 20 was set again first: 0.9 x 20 =
  // 18. The text would need less than that to fit, so the lower limit decides.
  label.setMinimumScaleFactor(0.9);
  EXPECT_DOUBLE_EQ(label.effectiveFontSize(), 18);
}

// A title that shrinks to fit shows whole when drawn, at both screen scales
// (the help popup's button titles).
TEST_F(RenderFixture, AShrunkTitleIsDrawnWhole) {
  struct Case {
    const char* text;
    double size, width;
  } cases[] = {{"START THE TUTORIAL", 26, 200}, {"USER GUIDE", 26, 200}, {"A rather long title", 20, 60}};
  for (double scale : {1.0, 2.0})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.text << " at " << scale);
      Window window(Window::Options{{240, 60}, scale, true, ""});
      auto label = std::make_shared<Label>(Rect{10, 5, c.width, 50});
      label->setFont(Font("DINCond-Medium", c.size));
      label->setTextAlignment(TextAlignment::Center);
      label->setAdjustsFontSizeToFitWidth(true);
      label->setText(c.text);
      window.rootView().addSubview(label);
      // Whether the text was cut is known only from a drawing, so the frame must be rendered
      // before the label is asked.
      window.render();
      EXPECT_FALSE(label->truncatedWhenDrawn());
    }
}

// Wrapped text in a label as tall as the text measures is drawn whole at
// the window's scale, whatever it is: hinted at 1200 or 2133 pixels for
// 1024 points, the words break where the measuring broke them (an alert's
// message lost its first and last lines). A label drawn at a scale it was not
// measured for (the window resized) draws its text smaller rather than cut.
TEST_F(RenderFixture, WrappedTextIsDrawnWholeAtTheWindowsScale) {
  const std::string texts[] = {
      "The song \xE2\x80\x9C"
      "20251218093012\xE2\x80\x9D is write-protected: its file may not be written. "
      "It stays locked so that its file is never written over: FILE \xE2\x86\x92 Duplicate makes an "
      "editable copy.",
      "The song \xE2\x80\x9C"
      "0019\xE2\x80\x9D is write-protected: its file may not be written. It stays "
      "locked so that its file is never written over.",
  };
  // The height decides both letterboxes: 900 / 768 = 1.17 and 1600 / 768 = 2.08, scales that are
  // not whole numbers, between the plain 1 and 2.
  const double scales[] = {1, Window::letterbox({1024, 768}, {1280, 900}).size.width / 1024,
                           Window::letterbox({1024, 768}, {2560, 1600}).size.width / 1024, 2};
  for (double scale : scales)
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << text.substr(0, 28) << " at " << scale);
      Window window(Window::Options{{300, 200}, scale, true, ""});
      auto label = std::make_shared<Label>();
      label->setFont(Font("DINCond-Regular", 14));
      label->setTextAlignment(TextAlignment::Center);
      label->setNumberOfLines(0);
      label->setLineBreakMode(LineBreakMode::WordWrap);
      label->setText(text);
      window.rootView().addSubview(label);
      // Measured only once the label is in the window, so that the window's scale counts, and
      // given exactly the measured height: one line more in the drawing than in the measuring
      // would not fit.
      label->setFrame({16, 10, 248, label->textSize(248).height});
      window.render();
      EXPECT_FALSE(label->truncatedWhenDrawn());
      // Without this, a label that had shrunk its text to make it fit would pass as well.
      EXPECT_EQ(label->drawnFontSize(), 14) << "at its own size";
    }
  // Measured at one scale, drawn at another: smaller, whole.
  Window measured(Window::Options{{300, 200}, scales[0], true, ""});
  Window drawn(Window::Options{{300, 200}, scales[1], true, ""});
  auto label = std::make_shared<Label>();
  label->setFont(Font("DINCond-Regular", 14));
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::WordWrap);
  label->setText(texts[0]);
  measured.rootView().addSubview(label);
  label->setFrame({16, 10, 248, label->textSize(248).height});
  // The label takes its frame along, height included, and is not measured again: the height from
  // scale 1 meets the line breaks of scale 1.17.
  label->removeFromSuperview();
  drawn.rootView().addSubview(label);
  drawn.render();
  EXPECT_FALSE(label->truncatedWhenDrawn()) << "drawn at another scale";
  // Drawing smaller has its limit: 20 points hold about one line of this size, and the message
  // needs several.
  label->setFrame({16, 10, 248, 20});
  drawn.render();
  EXPECT_TRUE(label->truncatedWhenDrawn()) << "far too little room";
}

TEST_F(RenderFixture, LabelLineBreaks) {
  Label label(Rect{0, 0, 300, 100});
  label.setFont(Font("DINCond-Medium", 16));
  // A line feed and a carriage return each break the line, so this text is three lines high.
  label.setText("one\ntwo\rthree");
  label.setNumberOfLines(0);
  double threeLines = label.textSize(300).height;
  label.setText("one");
  double oneLine = label.textSize(300).height;
  EXPECT_NEAR(threeLines / oneLine, 3, 0.2);
  EXPECT_EQ(Font("DINCond-Medium", 10).desktopFamily(), "Roboto Condensed");
  EXPECT_EQ(Font("Helvetica", 10).desktopFamily(), "DejaVu Sans");
}

TEST_F(RenderFixture, ShadowDarkensBelowALayer) {
  Window window(Window::Options{{100, 100}, 1, true, ""});
  window.rootView().setBackgroundColor(Color::white());
  auto v = std::make_shared<View>(Rect{30, 30, 40, 40});
  v->setBackgroundColor(Color::white());
  v->layer().setShadowOpacity(0.8);
  v->layer().setShadowOffset({0, 8});
  v->layer().setShadowRadius(4);
  window.rootView().addSubview(v);
  auto frame = window.render();
  // The view spans y = 30 to 70 and its shadow, 8 lower, 38 to 78. Row 74 is below the view but
  // within the shadow; row 27 is 11 above the shadow's edge, beyond most of its blur. View and
  // background are both white, so any darkening is the shadow's.
  uint32_t below = frame->pixel(50, 74), above = frame->pixel(50, 27);
  EXPECT_LT(below & 0xFF, 200u);
  EXPECT_GT(above & 0xFF, (below & 0xFF) + 30);
}

TEST_F(RenderFixture, AlertSnapshotDimsTheWindowAndShowsTheBox) {
  Window window;  // 1024 x 768
  window.rootView().setBackgroundColor(Color::white());
  auto alert = std::make_shared<AlertView>("Not enough space", "There is not enough space available.", "",
                                           std::vector<std::string>{"OK"});
  alert->setTextInput(true);
  alert->show(window);
  // Half a second is let pass before drawing, since the colours below are those of the alert fully
  // shown.
  window.advance(0.5);
  auto frame = window.render();
  // 60 % of 255 is 153, or 0x99.
  EXPECT_TRUE(near(frame->pixel(10, 10), 0xFF999999, 6));  // white under 40 % black
  EXPECT_TRUE(near(frame->pixel(512, 384), 0xFFF7F7F7, 12) || near(frame->pixel(512, 384), 0xFFFFFFFF, 12));
  std::string out = tempPath("alert.png");
  window.snapshotPNG(out);
  if (!std::getenv("TARVO_KEEP_SNAPSHOTS")) std::remove(out.c_str());
  // The fixture resets only the animator, so the state alerts share is cleared here for the tests
  // that follow.
  AlertView::resetForTests();
}

// Frames are drawn into the same buffer; whatever an opaque root leaves
// uncovered must come out black, never the previous frame.
TEST_F(RenderFixture, UncoveredAreasAreBlackAgainAfterAnOpaqueFrame) {
  struct Case {
    Rect frame;
    double alpha;
    uint32_t corner;  // pixel (2, 2) of the second frame
  } cases[] = {
      {{0, 0, 60, 40}, 1, 0xFF0000FFu},    // covers: the root's blue
      {{10, 0, 60, 40}, 1, 0xFF000000u},   // moved right
      {{0, 0, 60, 40}, 0.5, 0xFF00007Fu},  // translucent: blue over black
      {{0.5, 0, 60, 40}, 1, 0xFF000080u},  // a half-covered column is blended with black
  };
  for (const auto& c : cases) {
    Window window(Window::Options{{60, 40}, 1, true, ""});
    window.rootView().setBackgroundColor(Color::rgb(0xFF0000));
    // Red, so that anything left of this frame is told from the blue and black expected next: the
    // translucent case over old red would give about 0xFF80007F instead of 0xFF00007F.
    window.render();  // a red frame first
    window.rootView().setBackgroundColor(Color::rgb(0x0000FF));
    window.rootView().setFrame(c.frame);
    window.rootView().setAlpha(c.alpha);
    auto frame = window.render();
    // The frame that starts at 0.5 covers half of column 0 and all of column 2, so only column 0
    // shows the blend: half of 255 is 0x80. Comparing with == is exact here, as 0.5 has an exact
    // binary value.
    uint32_t px = c.frame.origin.x == 0.5 ? frame->pixel(0, 2) : frame->pixel(2, 2);
    EXPECT_TRUE(near(px, c.corner)) << c.frame.origin.x << " " << c.alpha << " " << std::hex << px;
  }
}
