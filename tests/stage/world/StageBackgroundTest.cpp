// The stage background: the kit set's picture cross-faded in over the previous
// one, black on the other skin; and a stage drawn headless with the build's
// generated pictures.
#include "platform/foundation/UserDefaults.h"
#include "stage/GeneratedPicturesFixture.h"
#include "stage/StageSettingsKeys.h"
#include "stage/render/StageRenderer.h"

namespace stagetest {
namespace {

class StageBackgroundTest : public GeneratedPicturesTest {
 protected:
  static tarvo::ImageRef setPicture(int set) {
    const std::string name = MKitManager::instance().kitssets()[set].stringFor("bgfilename");
    return tarvo::Image::named(name + ".jpg");
  }
  // Where the first two sets' pictures are told apart.
  static constexpr int x = 300, y = 200;
  // The first two sets' pictures, which differ at (x, y).
  static void firstTwoSetPictures(tarvo::ImageRef* first, tarvo::ImageRef* second) {
    ASSERT_GE(MKitManager::instance().getsetscount(), 2);
    *first = setPicture(0);
    *second = setPicture(1);
    ASSERT_NE(*first, nullptr);
    ASSERT_NE(*second, nullptr);
    ASSERT_GT(colourDistance((*first)->pixel(x, y), (*second)->pixel(x, y)), 20)
        << "the two pictures look alike";
  }
};

TEST_F(StageBackgroundTest, KitSetChangeCrossFadesFromThePreviousPicture) {
  MKitManager& km = MKitManager::instance();
  tarvo::ImageRef first, second;
  ASSERT_NO_FATAL_FAILURE(firstTwoSetPictures(&first, &second));

  auto s = makeStage();
  km.setSetkitindex(0);
  s->updatebackground();
  tarvo::Animator::shared().advance(1);
  EXPECT_EQ(s->bgfadeimgview()->contents(), nullptr);
  EXPECT_LE(colourDistance(StageRenderer::renderImage(*s)->pixel(x, y), first->pixel(x, y)), 2);

  km.setSetkitindex(1);
  s->updatebackground();
  // During the 0.2 s delay the previous picture still covers the new one.
  tarvo::Animator::shared().advance(0.1);
  EXPECT_NE(s->bgfadeimgview()->contents(), nullptr);
  EXPECT_LE(colourDistance(StageRenderer::renderImage(*s)->pixel(x, y), first->pixel(x, y)), 2);
  // Half way through the fade the two are mixed.
  tarvo::Animator::shared().advance(0.225);
  const double shown = s->bgfadeimgview()->presentation().opacity;
  EXPECT_GT(shown, 0.05);
  EXPECT_LT(shown, 0.95);
  const uint32_t mid = StageRenderer::renderImage(*s)->pixel(x, y);
  EXPECT_GT(colourDistance(mid, first->pixel(x, y)), 2);
  EXPECT_GT(colourDistance(mid, second->pixel(x, y)), 2);
  // Done: the new picture alone, and the fading copy lets its picture go.
  tarvo::Animator::shared().advance(0.5);
  EXPECT_EQ(s->bgfadeimgview()->contents(), nullptr);
  EXPECT_LE(colourDistance(StageRenderer::renderImage(*s)->pixel(x, y), second->pixel(x, y)), 2);
}

TEST_F(StageBackgroundTest, ANewerFadeKeepsItsPictureWhenTheOlderOneIsCutShort) {
  MKitManager& km = MKitManager::instance();
  auto s = makeStage();
  km.setSetkitindex(0);
  s->updatebackground();
  km.setSetkitindex(1);
  s->updatebackground();  // replaces the first fade before it ran
  tarvo::Animator::shared().advance(0.01);
  EXPECT_NE(s->bgfadeimgview()->contents(), nullptr);
  EXPECT_DOUBLE_EQ(s->bgfadeimgview()->presentation().opacity, 1);
  tarvo::Animator::shared().advance(1);
  EXPECT_EQ(s->bgfadeimgview()->contents(), nullptr);
}

TEST_F(StageBackgroundTest, OutOfRangeSetOtherSkinAndHomeStage) {
  MKitManager& km = MKitManager::instance();
  auto s = makeStage();
  km.setSetkitindex(km.getsetscount());
  s->updatebackground();
  EXPECT_EQ(km.setkitindex(), 0);
  EXPECT_NE(s->bgimgview()->contents(), nullptr);
  // Any skin but the default: no picture over black.
  s->currentskin = 1;
  s->updatebackground();
  tarvo::Animator::shared().advance(1);
  EXPECT_EQ(s->bgimgview()->contents(), nullptr);
  EXPECT_EQ(StageRenderer::renderImage(*s)->pixel(300, 200) & 0xffffffu, 0u);
  // A home stage keeps no background of its own.
  MStage home(1);
  home.updatebackground();
  EXPECT_FALSE(home.backgroundupdated());
  EXPECT_EQ(home.bgimgview()->contents(), nullptr);
}

TEST_F(StageBackgroundTest, HeadlessPngWithTheGeneratedPictures) {
  MKitManager& km = MKitManager::instance();
  km.setSetkitindex(0);
  auto bgpicture = setPicture(0);
  ASSERT_NE(bgpicture, nullptr);
  auto s = makeStage();
  s->zoom_ratio = 1;
  s->gridsethidden(true);
  s->updatebackground();
  tarvo::Animator::shared().advance(1);
  auto line = MObjectLine::make(s.get(), cpv(100, 600), cpv(900, 600), 1);
  s->objectsadd(line);
  auto a = ball(*s, 0, 1, 300, 300);
  auto b = ball(*s, 1, 1, 700, 300);
  s->physic_loop_updaterender();
  ASSERT_NE(MStage::shell().getcommonimg(a->imgname), nullptr) << a->imgname;
  ASSERT_NE(MStage::shell().getcommonimg(line->imgname), nullptr) << line->imgname;

  const std::string png = (root / "stage_pictures.png").string();
  ASSERT_TRUE(StageRenderer::writePNG(*s, png));
  StageRenderer::writePNG(*s,
                          std::string(TARVO_BINARY_DIR) + "/stage_pictures_snapshot.png");  // for inspection
  auto img = tarvo::Image::fromFile(png);
  ASSERT_NE(img, nullptr);
  // Away from every object the kit set's picture shows as it is.
  for (auto [x, y] : {std::pair{50, 50}, std::pair{1000, 740}, std::pair{500, 150}})
    EXPECT_LE(colourDistance(img->pixel(x, y), bgpicture->pixel(x, y)), 2) << x << "," << y;
  // The balls and the line bar cover it where the model places them.
  for (auto [x, y] : {std::pair{300, 300}, std::pair{312, 300}, std::pair{700, 300}, std::pair{712, 310},
                      std::pair{500, 600}})
    EXPECT_GT(colourDistance(img->pixel(x, y), bgpicture->pixel(x, y)), 30) << x << "," << y;
}

// A stage of its own (a song's picture drawn from its file) shows its song's
// set, whichever set is in use, and leaves the set in use as it is; a set
// past the table shows the first set's picture.
TEST_F(StageBackgroundTest, AStageOfItsOwnShowsItsSongsSetAndLeavesTheSetInUse) {
  MKitManager& km = MKitManager::instance();
  tarvo::ImageRef first, second;
  ASSERT_NO_FATAL_FAILURE(firstTwoSetPictures(&first, &second));
  km.setSetkitindex(0);
  auto s = makeStage(2);
  struct Case {
    int set;
    tarvo::ImageRef shown;
  } cases[] = {{1, second}, {km.getsetscount(), first}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    s->backgroundset = c.set;
    s->updatebackground();
    tarvo::Animator::shared().advance(1);
    EXPECT_LE(colourDistance(StageRenderer::renderImage(*s)->pixel(x, y), c.shown->pixel(x, y)), 2);
    EXPECT_EQ(km.setkitindex(), 0);
  }
}

// A new stage takes the skin the settings popup stored last.
TEST_F(StageBackgroundTest, ANewStageStartsWithTheStoredSkin) {
  tarvo::UserDefaults::resetForTests();
  EXPECT_EQ(makeStage()->currentskin, 0);
  tarvo::UserDefaults::standard().setInteger(StageSettingsKeys::kCurrentSkin, 1);
  EXPECT_EQ(makeStage()->currentskin, 1);
  EXPECT_EQ(makeStage(1)->currentskin, 1);
  tarvo::UserDefaults::resetForTests();
}

// Songs opened one after another on stages of one kit set show its picture
// without decoding it again: the shell keeps the last one decoded while no
// stage holds it, and lets it go for the next set's.
TEST_F(StageBackgroundTest, TheLastKitSetPictureStaysDecodedBetweenStages) {
  MKitManager& km = MKitManager::instance();
  ASSERT_GE(km.getsetscount(), 2);
  const StageShellServices defaults;
  const std::string first = km.kitssets()[0].stringFor("bgfilename") + ".jpg";
  const std::string second = km.kitssets()[1].stringFor("bgfilename") + ".jpg";
  std::weak_ptr<tarvo::Image> shown = defaults.getbackgroundimg(first);
  ASSERT_FALSE(shown.expired()) << "let go with the stage that showed it";
  EXPECT_EQ(defaults.getbackgroundimg(first), shown.lock());
  EXPECT_NE(defaults.getbackgroundimg(second), nullptr);
  EXPECT_TRUE(shown.expired()) << "kept beside the next set's";
}

}  // namespace
}  // namespace stagetest
