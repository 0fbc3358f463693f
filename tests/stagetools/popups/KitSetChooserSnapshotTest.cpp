// Pictures of the kit-set chooser and of the kits popup over a new song's
// stage page at screen scales 1 and 2 (kitset_chooser_<scale>x.png,
// kits_popup_<scale>x.png in the build folder) for a person to look at: the
// chooser opened by a tap on the command bar's kit-set strip, on the user list
// with two user sets; its NEW opening the kits popup with a user kit in the
// strips and the rectangle family muted. The test checks key pixels.
#include <filesystem>

#include "app/controls/ControlsLook.h"
#include "audioengine/EngineSettingsKeys.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/UserKitSetRecord.h"
#include "stagetools/popups/StageToolsKitsView.h"
#include "stagetools/popups/StageToolsSetsView.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace {

using snapshottest::distance;

tarvo::Color colour(uint32_t px) {
  return ControlsLook::rgb(int((px >> 16) & 255), int((px >> 8) & 255), int(px & 255));
}

struct KitSetChooserSnapshotTest : StageToolsAppFixture {
  std::shared_ptr<StageToolsSetsView> chooser;
  std::shared_ptr<StageToolsKitsView> kitspopup;

  void TearDown() override {
    chooser.reset();
    kitspopup.reset();
    StageToolsAppFixture::TearDown();
  }
  // A user kit of the square family in the settings, as the import popup keeps it.
  static void adduserkit() {
    tarvo::Value entry = tarvo::Value::dictionary();
    entry.set("ref", "20261214120000");
    entry.set("name", "my drums");
    entry.set("type", "rythmic");
    entry.set("shapetype", 1);
    tarvo::Value list = tarvo::Value::array();
    list.append(entry);
    tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, list);
    std::filesystem::create_directories(MKitManager::userkitfolder("20261214120000"));
    MKitManager::instance().refreshkits();
  }
  void open(double scale) {
    chooser.reset();
    kitspopup.reset();
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    chooser = mountedpopup<StageToolsSetsView>();
    kitspopup = mountedpopup<StageToolsKitsView>();
    ASSERT_NE(chooser, nullptr);
    ASSERT_NE(kitspopup, nullptr);
  }
  tarvo::Point at(const tarvo::View& v, double x, double y) const {
    return v.convertPointTo({x, y}, nullptr);
  }
};

TEST_F(KitSetChooserSnapshotTest, ChooserAndKitsPopupOverTheStage) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(open(scale));
    if (scale == 1.0) {
      adduserkit();
      UserKitSetRecord::create("my first set");
      UserKitSetRecord::create("night-drive");
    }
    MKitManager::instance().refreshkits();
    MKitManager::instance().refreshsets();
    NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsCommandSetsUpdate);
    // The chooser, by a tap on the command bar's kit-set strip, on the user list.
    press(*command().kitsstrip());
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
    NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupSetsType,
                                             tarvo::Value(1));
    NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupSetsType,
                                             tarvo::Value(0));
    advance(0.5);
    snapshot("kitset_chooser_" + std::to_string(int(scale)) + "x.png");
    // Each tab's title keeps a margin inside its tab, both drawn whole at one size.
    for (MButton* tab : {chooser->tarvosetsbutton(), chooser->usersetsbutton()}) {
      const tarvo::Label& title = *tab->getlabel();
      SCOPED_TRACE(title.text());
      const double margin = 16 * tab->bounds().size.width / 225;
      EXPECT_GE(title.frame().minX(), margin - 1e-9);
      EXPECT_LE(title.frame().maxX(), tab->bounds().size.width - margin + 1e-9);
      EXPECT_LE(title.textSize().width, title.frame().size.width + 0.5) << "drawn at its size, not cut";
      EXPECT_FALSE(title.truncatedWhenDrawn());
      EXPECT_EQ(title.font().pointSize(), chooser->usersetsbutton()->getlabel()->font().pointSize());
    }
    tarvo::ImageRef shot = app->window()->render();
    ASSERT_TRUE(shot);
    auto pixel = [&](tarvo::Point p) { return shot->pixel(int(p.x * scale), int(p.y * scale)); };
    const tarvo::View& list = *chooser->setsview();
    // The shown list's button is grey, the other dark; the first row takes its set's colour.
    EXPECT_LT(distance(pixel(at(list, 20, 10)), ControlsLook::slatedark), 25);
    EXPECT_LT(distance(pixel(at(list, 245, 10)), ControlsLook::darkhigh), 25);
    const tarvo::Color row0 =
        UIController::colorFromHexString("#" + UIController::instance().getbgcolor(0), 1);
    EXPECT_LT(distance(pixel(at(list, 8, 60)), row0), 40);

    // NEW on the user list opens the kits popup.
    NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupSetsType,
                                             tarvo::Value(1));
    advance(0.5);
    snapshot("kitset_chooser_user_" + std::to_string(int(scale)) + "x.png");
    press(*chooser->newuserkitbutton());
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_KITS);
    press(*kitspopup->mutebutton(3));
    advance(0.5);
    // The square strip on the user kit, with its edit and delete buttons.
    tarvo::ScrollView& square = *kitspopup->scrollview(1);
    const auto rows = square.subviews().front()->subviews();
    ASSERT_FALSE(rows.empty());
    square.setContentOffset({rows.back()->frame().minX(), 0});
    snapshot("kits_popup_" + std::to_string(int(scale)) + "x.png");
    shot = app->window()->render();
    const tarvo::View& kv = *kitspopup->kitsview();
    // CANCEL red, SAVE dark, the muted rectangle strip darker than the circle strip.
    EXPECT_LT(distance(pixel(at(kv, 10, 210)), ControlsLook::wine), 30);
    EXPECT_LT(distance(pixel(at(kv, 190, 210)), ControlsLook::darkhigh), 30);
    EXPECT_GT(distance(pixel(at(kv, 60, 5)), colour(pixel(at(kv, 60, 155)))), 5);
    press(*kitspopup->cancelbutton());
    advance(0.5);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
    press(*command().kitsstrip());
    advance(0.5);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  }
}

}  // namespace
