// The two action menus in the whole app, the home tile's "+" and the stage's
// padlock: their actions from the top of the box, no title strip above them,
// and Cancel last, apart below them; pictures at scale 1 and 2.
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "stagetools/strips/StageToolsCommandView.h"

namespace {

using tarvo::AlertView;

struct ActionMenusTest : StageToolsAppFixture {
  // The menu on screen: actions stacked from the box's top, Cancel below them in a box of its own.
  void checkMenu() {
    AlertView* menu = AlertView::current();
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->numberOfButtons(), 3);
    EXPECT_EQ(menu->buttonTitleAt(0), tarvo::Strings::localized("Common - Cancel"));
    EXPECT_EQ(menu->buttonAt(1)->frame().minY(), 0) << "no strip above the actions";
    const auto top = [&](int i) { return menu->buttonAt(i)->convertPointTo({0, 0}, nullptr).y; };
    const int last = menu->numberOfButtons() - 1;
    EXPECT_GT(top(0), top(last) + menu->buttonAt(last)->frame().size.height) << "Cancel last, apart";
    EXPECT_NE(menu->buttonAt(0)->superview(), menu->buttonAt(1)->superview());
  }
};

TEST_F(ActionMenusTest, TilePlusAndPadlockMenus) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    app.reset();
    bar.reset();
    launchWithTools(scale);
    HomeSongView* tile = vc().homeview()->showtile(vc().homeview()->songfiles().front());
    ASSERT_NE(tile, nullptr);
    advance(0.1);
    press(*tile->getplusbutton());
    advance(0.3);
    ASSERT_NO_FATAL_FAILURE(checkMenu());
    snapshottest::shoot(*app->window(), "menu_tile_plus", scale);
    app->window()->pressKey("Escape");
    advance(0.3);
    EXPECT_EQ(AlertView::current(), nullptr);

    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    press(*command().filebutton());
    advance(0.3);
    ASSERT_NO_FATAL_FAILURE(checkMenu());
    snapshottest::shoot(*app->window(), "menu_padlock", scale);
    AlertView::current()->cancel();
    advance(0.3);
  }
}

}  // namespace
