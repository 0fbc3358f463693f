// What opening songs one after another leaves behind once the user is home again.
#include "app/shell/WholeAppFixture.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "stagetools/kits/KitSetChoice.h"

namespace {

// The stage backgrounds a picture cache holds (the kit sets' "bg_<n>.jpg").
size_t heldBackgrounds(const tarvo::PictureCache& cache) {
  size_t n = 0;
  for (const auto& [name, img] : cache) n += name.rfind("bg_", 0) == 0 ? 1 : 0;
  return n;
}

// The sample slots that hold a sample.
int loadedSlots() {
  int n = 0;
  for (int slot = 0; slot < AudioEngine::kSampleSlots; ++slot) {
    const AudioData* d = AudioEngine::instance().audioData(slot);
    n += d->audio() && d->lengthInFrames() > 0 ? 1 : 0;
  }
  return n;
}

}  // namespace

// Six songs, each shown with a kit set of its own: the shared picture cache
// keeps the shapes and lines, and of the backgrounds only a bounded few stay.
TEST_F(WholeAppTest, VisitedSongsLeaveNoBackgroundsInThePictureCache) {
  launch();
  constexpr int kVisits = 6;
  ASSERT_GT(MKitManager::instance().getsetscount(), kVisits);
  for (int i = 0; i < kVisits; ++i) {
    tapTile(DemoSongsInstaller::formatimgname(i));
    ASSERT_NE(UIController::instance().currentstage(), nullptr) << i;
    KitSetChoice::choose(i + 1);
    advance(1.0);
    goHome();
    advance(0.5);
  }
  EXPECT_EQ(UIController::instance().currentstage(), nullptr);
  const UIController& ui = UIController::instance();
  EXPECT_EQ(heldBackgrounds(ui.commonimgs), 0u);
  EXPECT_GE(heldBackgrounds(ui.stagebackgrounds), 1u);
  EXPECT_LE(heldBackgrounds(ui.stagebackgrounds), 2u);
  EXPECT_LE(ui.stagebackgrounds.memoryBytes(), UIController::kStageBackgroundsBudget);
}

// The song's kit samples go with it when the user goes home, and the next
// song, opened or new, has its own loaded again.
TEST_F(WholeAppTest, GoingHomeLetsTheSongsSamplesGo) {
  launch();
  const int all = AudioEngine::kSampleSlots;
  tapTile(DemoSongsInstaller::formatimgname(0));
  ASSERT_NE(UIController::instance().currentstage(), nullptr);
  EXPECT_EQ(loadedSlots(), all) << "an open song";
  goHome();
  advance(1.0);
  EXPECT_EQ(UIController::instance().currentstage(), nullptr);
  EXPECT_EQ(loadedSlots(), 0) << "home";
  tapTile(DemoSongsInstaller::formatimgname(1));
  ASSERT_NE(UIController::instance().currentstage(), nullptr);
  EXPECT_EQ(loadedSlots(), all) << "the next song";
  goHome();
  advance(1.0);
  EXPECT_EQ(loadedSlots(), 0) << "home again";
  const tarvo::View* b = vc().homeview()->newbutton();
  tap(b->convertPointTo({b->bounds().midX(), b->bounds().midY()}, nullptr));
  advance(0.5);
  ASSERT_NE(UIController::instance().currentstage(), nullptr);
  EXPECT_EQ(loadedSlots(), all) << "a new song";
}
