// The custom-scale editor in the whole app, mounted over the stage page as
// the root view mounts the stage popups: opened from a scale object's toolbar
// list, pictured at both screen scales (written to the build folder as
// stagetools_scalepopup_<scale>x.png for a person to look at, with key pixels
// checked), closed by a tap on the dim layer without change, and used to add
// a scale that the toolbar's list then shows.
#include "app/controls/ControlsLook.h"
#include "app/controls/PopupBgView.h"
#include "app/shell/WholeAppFixture.h"
#include "platform/ui/Image.h"
#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKind.h"
#include "stage/touch/MTouches.h"
#include "stagetools/popups/StageToolsScaleView.h"
#include "stagetools/popups/StageToolsScaleViewEntries.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "stagetools/strips/StageToolsInstaller.h"
#include "stagetools/strips/StageToolsView.h"
#include "stagetools/toolbars/StageToolsShapeScaleView.h"
#include "stagetools/toolbars/StageToolsShapeView.h"

namespace {

using scaleeditortest::Entries;
using scaleeditortest::entries;
using scaleeditortest::setscales;
using snapshottest::distance;

struct StageToolsScaleViewAppTest : WholeAppTest {
  std::shared_ptr<StageToolsView> bar;
  std::shared_ptr<StageToolsScaleView> popup;

  void TearDown() override {
    popup.reset();
    app.reset();
    bar.reset();
    WholeAppTest::TearDown();
  }
  // A fresh launch at that screen scale, on a new song's stage page, with the
  // editor the installer mounted.
  void openNewSong(double scale) {
    popup.reset();
    app.reset();
    bar.reset();
    options.window.scale = scale;
    launch();
    bar = app.assembly->stageTools();
    ASSERT_NE(bar, nullptr);
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    for (const auto& v : vc().mount(RootMount::StagePopups)->subviews())
      if (auto p = std::dynamic_pointer_cast<StageToolsScaleView>(v)) popup = p;
    ASSERT_NE(popup, nullptr);
  }
  void press(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    tap(v.convertPointTo({b.midX(), b.midY()}, nullptr));
  }
  // A scale object on the stage, its toolbar open on its list of scales.
  StageToolsShapeScaleView& scaleobjecttoolbar() {
    MStage& stage = *UIController::instance().stage;
    stage.paused = true;  // it stays beside the editor in the pictures
    auto o = stage.touchhandler()->object_create(0, kindcode(ObjectKind::Scale),
                                                 stage.stageViewToWorld(cpv(200, 300)));
    EXPECT_NE(o, nullptr);
    NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsShapeShow, tarvo::Value(o));
    advance(0.6);
    auto& toolbar = static_cast<StageToolsShapeView&>(*bar->strips().shape);
    return static_cast<StageToolsShapeScaleView&>(*toolbar.panels().scale);
  }
};

TEST_F(StageToolsScaleViewAppTest, OpenedFromTheToolbarOverTheStagePictures) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    setscales({{0, 0}, {4, 9}, {2, 6}});
    StageToolsShapeScaleView& list = scaleobjecttoolbar();
    ASSERT_EQ(list.elements().size(), 3u);

    press(*list.elements()[1]->editbutton());
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_SCALE_EDITOR);
    EXPECT_EQ(popup->tag(), 1);
    EXPECT_EQ(popup->selectedscale(), 4);
    EXPECT_EQ(popup->selectedrootnote(), 9);
    tarvo::ImageRef shot = snapshottest::shoot(*app->window(), "stagetools_scalepopup", scale);
    ASSERT_TRUE(shot);
    auto at = [&](double x, double y) { return shot->pixel(int(x * scale), int(y * scale)); };
    // The panel spans x 362..662 and 150 points down from its top.
    const tarvo::Rect f = popup->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, 362);
    // Pagers (dark), REMOVE (wine) and SUBMIT (dark), all at 0.9 over the dimmed stage.
    EXPECT_LT(distance(at(f.minX() + 5, f.minY() + 5), ControlsLook::darkhigh), 12);
    EXPECT_LT(distance(at(f.minX() + 5, f.minY() + 55), ControlsLook::darkhigh), 12);
    EXPECT_LT(distance(at(f.minX() + 5, f.minY() + 145), ControlsLook::wine), 12);
    EXPECT_LT(distance(at(f.maxX() - 5, f.minY() + 145), ControlsLook::darkhigh), 12);
    // Text on the pagers ("MINOR", "A") and the buttons.
    auto inked = [&](double x0, double y0, double x1, double y1) {
      for (double y = y0; y < y1; y += 0.5)
        for (double x = x0; x < x1; x += 0.5)
          if (distance(at(x, y), ControlsLook::cream) < 60) return true;
      return false;
    };
    EXPECT_TRUE(inked(f.minX() + 120, f.minY() + 10, f.minX() + 180, f.minY() + 40));
    EXPECT_TRUE(inked(f.minX() + 140, f.minY() + 60, f.minX() + 160, f.minY() + 90));
    EXPECT_TRUE(inked(f.minX() + 20, f.minY() + 110, f.minX() + 80, f.minY() + 140));
    EXPECT_TRUE(inked(f.minX() + 170, f.minY() + 110, f.minX() + 230, f.minY() + 140));
    // The shadow darkens beyond the panel's edge.
    EXPECT_GT(distance(at(f.minX() - 3, f.midY()), ControlsLook::nearblack), 0);

    // A tap on the dim layer closes the editor and changes nothing.
    tap({100, 400});
    advance(0.5);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    EXPECT_DOUBLE_EQ(popup->alpha(), 0);
    EXPECT_DOUBLE_EQ(vc().popupbgview()->alpha(), 0);
    EXPECT_EQ(entries(), (Entries{{0, 0}, {4, 9}, {2, 6}}));

    // The plus button adds a scale the list then shows.
    press(*list.addscalebutton());
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_SCALE_EDITOR);
    EXPECT_EQ(popup->tag(), StageToolsScaleView::kNewEntry);
    snapshottest::shoot(*app->window(), "stagetools_scalepopup_new", scale);
    popup->scalesscrollview()->setContentOffset({5 * popup->scalesscrollview()->bounds().size.width, 0});
    press(*popup->largesubmitbutton());
    advance(0.5);
    EXPECT_EQ(entries(), (Entries{{0, 0}, {4, 9}, {2, 6}, {5, 0}}));
    ASSERT_EQ(list.elements().size(), 4u);
    EXPECT_EQ(list.elements()[3]->title()->text(), "C\nMAJOR");
    EXPECT_TRUE(MSongManager::instance().issaveneeded());
    EXPECT_DOUBLE_EQ(vc().popupbgview()->alpha(), 0);
    NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupStageBack);
    advance(0.5);
  }
}

}  // namespace
