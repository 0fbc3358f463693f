// The opening and closing every stage popup shares.
#include <gtest/gtest.h>

#include "app/AppNotifications.h"
#include "app/home/HomeFakes.h"
#include "stagetools/popups/StageToolsPopup.h"

namespace {

// Makes the base's open and close callable from the tests and counts its two hooks, refresh and
// closed.
struct TestPopup : StageToolsPopup {
  int refreshes = 0, closes = 0;
  explicit TestPopup(int id) : StageToolsPopup(id, tarvo::Rect{0, 0, 400, 300}) {}
  void show(bool closeothers = true) { open(closeothers); }
  void hide() { close(); }
  void refresh() override { ++refreshes; }
  void closed() override { ++closes; }
};

struct StageToolsPopupTest : HomeFixture {};

TEST_F(StageToolsPopupTest, OpensOnceAndClosesWhatIsOpen) {
  UIController& ui = UIController::instance();
  auto popup = std::make_shared<TestPopup>(POPUP_SETTINGS);
  EXPECT_DOUBLE_EQ(popup->center().x, 512);
  // The middle of a 1024 by 768 screen, raised by the gap.
  EXPECT_DOUBLE_EQ(popup->center().y, 384 - ui.popup_vgap);
  NoteRecorder notes{AppNotifications::kPopupBgShow, AppNotifications::kStagetoolsmixerHide};
  // No mixer exists here; the id alone makes the opening post the mixer's hide note.
  ui.currentpopup = POPUP_MIXER;
  popup->show();
  popup->show();  // already open: nothing more
  EXPECT_EQ(notes.names(), (std::vector<std::string>{AppNotifications::kStagetoolsmixerHide,
                                                     AppNotifications::kPopupBgShow}));
  EXPECT_EQ(ui.currentpopup, POPUP_SETTINGS);
  EXPECT_EQ(popup->refreshes, 1);
  EXPECT_DOUBLE_EQ(popup->alpha(), 0.9);

  popup->hide();
  EXPECT_EQ(ui.currentpopup, POPUP_NONE);
  // Alpha already reads its end value, while the closed hook is checked after the clock has moved
  // on.
  EXPECT_DOUBLE_EQ(popup->alpha(), 0);
  advance(0.3);
  EXPECT_EQ(popup->closes, 1);
}

TEST_F(StageToolsPopupTest, ALateCloseLeavesAnotherPopupOpen) {
  UIController& ui = UIController::instance();
  auto popup = std::make_shared<TestPopup>(POPUP_SCALE_EDITOR);
  ui.currentpopup = POPUP_FX;
  NoteRecorder notes{AppNotifications::kStagetoolsfxHide};
  // With false, the popup takes over the id without asking the open one to hide.
  popup->show(false);
  EXPECT_TRUE(notes.notes.empty());
  EXPECT_EQ(ui.currentpopup, POPUP_SCALE_EDITOR);
  ui.currentpopup = POPUP_FX;
  // Closing must leave an id that is no longer the popup's own, or the effects popup would count
  // as closed.
  popup->hide();
  EXPECT_EQ(ui.currentpopup, POPUP_FX);
}

}  // namespace
