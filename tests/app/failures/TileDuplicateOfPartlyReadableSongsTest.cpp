// The home tile's Duplicate of songs that open with parts left out: the copy
// holds what opens of the song, unlocked; it opens whole, without an alert,
// and keeps the user's edits, while the song's own file stays byte for byte
// as it was.
#include "app/failures/FailuresFixture.h"
#include "platform/ui/Strings.h"
#include "stage/PartlyReadableSongs.h"
#include "stage/objects/ObjectKind.h"

namespace {

using TileDuplicateTest = FailuresTest;

TEST_F(TileDuplicateTest, APartlyReadableSongDuplicatesIntoAnEditableCopyOfWhatOpens) {
  launch();
  app.reset();
  const auto files = partsongs::writepartsongs("part");
  ASSERT_EQ(files.size(), partsongs::partdamages().size());
  launch();
  MSongManager& songs = MSongManager::instance();
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, bytes] = files[i];
    SCOPED_TRACE(partsongs::partdamages()[i].name);
    // What opens of the song.
    tapTile(name);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    const size_t objects = UIController::instance().stage->objects().size();
    const size_t ropes = UIController::instance().stage->joints().size();
    EXPECT_TRUE(UIController::instance().stage->locked);
    closeAlert();
    goHome();
    advance(1.0);

    // The tile's "+" menu: Duplicate.
    const size_t tiles = vc().homeview()->songfiles().size();
    HomeSongView* tile = vc().homeview()->showtile(name);
    ASSERT_NE(tile, nullptr);
    const tarvo::Rect b = tile->getplusbutton()->bounds();
    tap(tile->getplusbutton()->convertPointTo({b.midX(), b.midY()}, nullptr));
    ASSERT_NE(alert(), nullptr);
    alert()->dismiss(2);
    advance(0.3);
    // The row stays; a copy out of view is said to be at its end.
    if (alert()) {
      EXPECT_EQ(alert()->message(), tarvo::Strings::localized("Home - Duplicate at end"));
      closeAlert();
    }
    EXPECT_EQ(alert(), nullptr);
    ASSERT_EQ(vc().homeview()->songfiles().size(), tiles + 1);
    const std::string copy = vc().homeview()->songfiles().back();
    ASSERT_NE(copy, name);
    EXPECT_FALSE(songs.songsislocked(copy));

    // The copy opens whole and unlocked, as the song opened.
    tapTile(copy);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    MStage& stage = *UIController::instance().stage;
    EXPECT_FALSE(stage.locked);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(songs.unreadparts(copy), 0u);
    EXPECT_EQ(stage.objects().size(), objects);
    EXPECT_EQ(stage.joints().size(), ropes);

    // Editable: an object taken away and a planet placed are in the copy's
    // file after going home.
    {
      const std::shared_ptr<MObject> last = stage.objects().back();
      stage.removeobject(last);
    }
    stage.physic_shape_type = kindcode(ObjectKind::Planet);
    tap({400, 300});
    ASSERT_EQ(stage.objects().size(), objects);
    goHome();
    advance(1.0);
    songs.waitforwrites();
    auto written = MSongManager::readsong(songs.getFilePath(copy));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->mobjects.size(), objects);
    EXPECT_EQ(written->mobjects.back().intFor("shape_type"), kindcode(ObjectKind::Planet));
    EXPECT_FALSE(written->locked);
    EXPECT_EQ(bytesOf(songs.getFilePath(name)), bytes);
  }
}

}  // namespace
