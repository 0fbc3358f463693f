// The MIDI-learn screen headless: slot selection by touch, bindings as they
// arrive from a fake MIDI source, the reset alert, and pictures of the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/AppNotifications.h"
#include "app/midi/MidiLearnView.h"
#include "audioengine/midi/MidiFrontEndFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace {

using miditest::MidiFrontEndTest;

struct MidiLearnViewTest : MidiFrontEndTest {
  std::unique_ptr<tarvo::Window> window;
  std::shared_ptr<MidiLearnView> screen;
  int plotPauses = 0, plotResumes = 0;
  std::vector<tarvo::ObserverToken> tokens;

  void SetUp() override {
    MidiFrontEndTest::SetUp();
    setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 0);
    tarvo::AlertView::resetForTests();
    open(1);
  }
  void TearDown() override {
    tarvo::AlertView::resetForTests();
    screen.reset();
    window.reset();
    MidiFrontEndTest::TearDown();
  }
  void open(double scale) {
    screen.reset();
    window = std::make_unique<tarvo::Window>(tarvo::Window::Options{{1024, 768}, scale, true, ""});
    window->rootView().setBackgroundColor(tarvo::Color::rgb(0x324247));
    auto& center = tarvo::NotificationCenter::defaultCenter();
    tokens.push_back(center.addObserver(AppNotifications::kPauseAudioPlot, [this](auto&) { ++plotPauses; }));
    tokens.push_back(
        center.addObserver(AppNotifications::kResumeAudioPlot, [this](auto&) { ++plotResumes; }));
    screen = std::make_shared<MidiLearnView>();
    window->rootView().addSubview(screen);
    screen->doOnce();
    screen->doEveryTime();
  }
  void tap(tarvo::Point p) {
    window->touchBegan(1, p);
    window->touchEnded(1, p);
  }
  std::string binding(int slot) const { return screen->CCLabels()[static_cast<size_t>(slot)]->text(); }
  tarvo::Color bindingColor(int slot) const {
    return screen->CCLabels()[static_cast<size_t>(slot)]->textColor();
  }
  tarvo::Color nameColor(int slot) const {
    return screen->mapLabels()[static_cast<size_t>(slot)]->textColor();
  }
  // A frame as the run loop draws it: only what changed since the last one.
  const tarvo::Image& frame() {
    window->advance(tarvo::RunLoop::kFrameInterval);
    return *window->renderChanges();
  }
};

bool isSelectedOrange(uint32_t argb) {
  return std::abs(int((argb >> 16) & 0xFF) - 0xFE) <= 3 && std::abs(int((argb >> 8) & 0xFF) - 0xAE) <= 3 &&
         std::abs(int(argb & 0xFF) - 0x29) <= 3;
}

TEST_F(MidiLearnViewTest, TouchesSelectAndDeselectSlots) {
  EXPECT_EQ(screen->selectedMap(), 50);
  EXPECT_TRUE(controller().getLearningOn());
  EXPECT_EQ(plotPauses, 1);
  tap({950, 300});
  EXPECT_EQ(screen->selectedMap(), 47);
  EXPECT_EQ(controller().map().learningMappingIndex(), 47);
  EXPECT_EQ(nameColor(47), screen->textColorSelected);
  tap({950, 300});
  EXPECT_EQ(screen->selectedMap(), 50);
  EXPECT_EQ(controller().map().learningMappingIndex(), -1);
  EXPECT_EQ(nameColor(47), screen->textColorOff);
  tap({5, 5});
  EXPECT_EQ(screen->selectedMap(), 50);
  tap({950, 300});
  tap({5, 5});
  EXPECT_EQ(screen->selectedMap(), 47);
  // Closing ends learn mode; the selection comes back on the next showing.
  screen->doEveryClose();
  EXPECT_FALSE(controller().getLearningOn());
  EXPECT_EQ(plotResumes, 1);
  screen->doEveryTime();
  EXPECT_EQ(controller().map().learningMappingIndex(), 47);
}

TEST_F(MidiLearnViewTest, ANoteFromASourceLandsInTheSelectedSlot) {
  const tarvo::MidiEndpoint keys{0x1400, "Keys", "Keyboard"};
  MidiFrontEnd& fe = start({keys}, {});
  fe.setMidiSourceWithNotes(keys.reference, true);
  controller().setMidiOn();
  screen->doEveryTime();
  // No slot selected: nothing is learned.
  backend->deliver(keys.reference, {0x90, 60, 100}, 1);
  advance(0);
  EXPECT_EQ(binding(5), "...");
  tap({69, 359});  // slot 5
  backend->deliver(keys.reference, {0x90, 60, 100}, 2);
  advance(0);
  EXPECT_EQ(binding(5), "Note 60");
  EXPECT_EQ(bindingColor(5), screen->textColorSelected);

  // A controller bound elsewhere shows in orange under a black name.
  controller().setLearningMappingIndex(3);
  controller().map().learnCC(7);
  controller().setLearningMappingIndex(6);
  controller().map().learnPitchWheel();
  advance(0);
  EXPECT_EQ(binding(3), "CC 7");
  EXPECT_EQ(bindingColor(3), screen->textColorOn);
  EXPECT_EQ(nameColor(3), screen->textColorOff);
  EXPECT_EQ(binding(6), "PitchWheel");
  EXPECT_EQ(binding(4), "...");
  EXPECT_EQ(bindingColor(4), screen->textColorEmpty);
}

TEST_F(MidiLearnViewTest, ResetAsksFirst) {
  controller().setLearningMappingIndex(3);
  controller().map().learnCC(7);
  advance(0);
  ASSERT_EQ(binding(3), "CC 7");
  advance(1.0);  // past the buttons' double-tap time
  const tarvo::Rect reset = screen->resetButton()->frame();
  EXPECT_EQ(reset.origin.x, 812);
  EXPECT_EQ(screen->closeButton()->frame().origin.x, 914);
  tap({reset.origin.x + 10, reset.origin.y + 10});
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->message(), "Are you sure to reset all MIDI mappings?");
  EXPECT_EQ(tarvo::AlertView::current()->buttonTitleAt(0), "Cancel");
  EXPECT_EQ(tarvo::AlertView::current()->buttonTitleAt(1), "Yes, please.");
  EXPECT_EQ(screen->alertType(), 10);
  tarvo::AlertView::current()->dismiss(0);
  EXPECT_EQ(screen->alertType(), 0);
  EXPECT_EQ(controller().getMappingValue(3), 7);
  advance(1.0);
  tap({reset.origin.x + 10, reset.origin.y + 10});
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  tarvo::AlertView::current()->dismiss(1);
  advance(0);
  for (int i = 0; i < MidiMap::kSlots; ++i) EXPECT_EQ(binding(i), "...") << i;
  // The close button does nothing itself (its host closes the screen).
  advance(1.0);
  const tarvo::Rect close = screen->closeButton()->frame();
  tap({close.origin.x + 10, close.origin.y + 10});
  EXPECT_TRUE(controller().getLearningOn());
}

// The overlay keeps its picture between frames: a still screen draws nothing,
// and a selection made by selectMap alone (which asks for no redraw) shows
// only once one of the screen's events asks for it: a touch on a box, news of
// the map, a reset, a showing.
TEST_F(MidiLearnViewTest, TheMapRedrawsAfterEachEventThatAsks) {
  // The first two frames settle: the labels learn where their text lands.
  frame();
  frame();
  frame();
  EXPECT_EQ(window->lastFrameStats().pixelsDrawn, 0) << "a still screen";
  struct Case {
    const char* event;
    int slot;
    tarvo::Point inBox;  // inside the slot's box, clear of its labels
    bool selectFirst;    // selectMap moves the selection to the slot before the event
    std::function<void()> happen;
  };
  const auto touchTheBox = [&] { tap({974, 600}); };
  const auto postNews = [] {
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateMidiMapping);
  };
  const auto resetAll = [&] {
    screen->resetButtonSimpleTap();
    ASSERT_NE(tarvo::AlertView::current(), nullptr);
    tarvo::AlertView::current()->dismiss(1);
  };
  const auto show = [&] { screen->doEveryTime(); };
  const Case cases[] = {
      {"a touch", 47, {974, 600}, false, touchTheBox},
      {"news of the map", 36, {440, 190}, true, postNews},
      {"a reset", 4, {69, 180}, true, resetAll},
      {"a showing", 8, {69, 500}, true, show},
  };
  const Case* previous = nullptr;
  for (const Case& c : cases) {
    if (c.selectFirst) screen->selectMap(c.slot);
    const tarvo::Image& before = frame();
    EXPECT_FALSE(isSelectedOrange(before.pixel(int(c.inBox.x), int(c.inBox.y)))) << c.event;
    c.happen();
    const tarvo::Image& after = frame();
    EXPECT_EQ(screen->selectedMap(), c.slot) << c.event;
    EXPECT_TRUE(isSelectedOrange(after.pixel(int(c.inBox.x), int(c.inBox.y)))) << c.event;
    if (previous) {
      EXPECT_FALSE(isSelectedOrange(after.pixel(int(previous->inBox.x), int(previous->inBox.y)))) << c.event;
    }
    previous = &c;
  }
}

TEST_F(MidiLearnViewTest, PicturesOfTheScreen) {
  controller().setLearningMappingIndex(3);
  controller().map().learnCC(7);
  controller().setLearningMappingIndex(12);
  controller().map().learnNote(60);
  advance(0);
  tap({950, 300});
  for (double scale : {1.0, 2.0}) {
    if (scale == 2.0) {
      open(2);
      tap({950, 300});
    }
    const std::string path = home + "/midilearn@" + std::to_string(int(scale)) + "x.png";
    ASSERT_TRUE(window->snapshotPNG(path));
    auto shot = tarvo::Image::fromFile(path);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->pixelWidth(), int(1024 * scale));
    // Inside slot 47's box, away from its labels: the selected orange.
    const uint32_t selected = shot->pixel(int(950 * scale), int(600 * scale));
    EXPECT_NEAR(int((selected >> 16) & 0xFF), 0xFE, 3);
    EXPECT_NEAR(int((selected >> 8) & 0xFF), 0xAE, 3);
    EXPECT_NEAR(int(selected & 0xFF), 0x29, 3);
    // An unselected box is near white.
    const uint32_t plain = shot->pixel(int(40 * scale), int(600 * scale));
    EXPECT_GT(int((plain >> 8) & 0xFF), 0xE0);
    if (const char* keep = std::getenv("TARVO_KEEP_SNAPSHOTS"))
      std::filesystem::copy_file(path,
                                 std::string(keep) + "/midilearn@" + std::to_string(int(scale)) + "x.png",
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
