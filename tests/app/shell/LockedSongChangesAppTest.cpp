// The whole app: a demo song (locked, opened in full screen), its bars
// brought back, a line drawn and a planet placed with the pointer, then left.
// Its file is never written; leaving asks whether to keep the changes as a
// new song or leave them. Return and Escape keep them, in a new unlocked song
// as Duplicate makes it; Leave drops them. A demo left unchanged asks nothing.
// Closing the window and starting the tutorial ask the same; a quit that
// nobody can be asked about keeps them.
#include "app/shell/LockedChangesQuestion.h"
#include "app/shell/WholeAppFixture.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stage/objects/ObjectKind.h"
#include "stage/song/MSong.h"
#include "tutorial/manager/TutorialManager.h"

namespace {

using tarvo::AlertView;

struct LockedSongChangesTest : WholeAppTest {
  static constexpr const char* kDemo = "0003";
  std::string demobytes;
  size_t opened = 0;  // the demo's objects as it opens

  void press(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    tap(v.convertPointTo({b.midX(), b.midY()}, nullptr));
  }
  MStage& stage() { return *UIController::instance().stage; }
  size_t songcount() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(tarvo::AppPaths::documents() + "/.data/tarvo"))
      n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  bool questionshows() const {
    const AlertView* a = AlertView::current();
    return a && a->message() == tarvo::Strings::localized("Stage - Keep changes");
  }

  // The demo from its tile, left unchanged or changed as a user changes it.
  void opendemo(bool change, bool zoom = false) {
    demobytes = read(songsDir() + "/" + kDemo);
    ASSERT_FALSE(demobytes.empty());
    tapTile(kDemo);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    ASSERT_TRUE(stage().locked);
    ASSERT_EQ(AlertView::current(), nullptr);
    opened = stage().objects().size();
    if (zoom) {
      // The view zoomed and moved with the wheel and the middle button: no edit of the song.
      const float before = stage().zoom_ratio;
      app->window()->sendWheel({500, 400}, 0, 2);
      advance(0.5);
      ASSERT_NE(stage().zoom_ratio, before);
    }
    if (!change) return;
    // The bars back from full screen.
    press(*app.assembly->stageTools()->fullscreenbutton());
    advance(0.5);
    ASSERT_FALSE(UIController::instance().stagefullscreen);
    // A line drawn with the line tool.
    stage().physic_shape_type = kindcode(ObjectKind::Line);
    tarvo::Window& w = *app->window();
    w.touchBegan(7, {400, 450});
    advance(0.05);
    w.touchMoved(7, {500, 470});
    advance(0.05);
    w.touchMoved(7, {640, 500});
    advance(0.05);
    w.touchEnded(7, {640, 500});
    advance(0.1);
    ASSERT_EQ(stage().objects().size(), opened + 1);
    // A planet placed.
    stage().physic_shape_type = kindcode(ObjectKind::Planet);
    tap({700, 250});
    ASSERT_EQ(stage().objects().size(), opened + 2);
  }
  // The back corner, or Escape (a first one may only clear a selection).
  void leave(bool escape) {
    if (!escape) {
      press(*app.assembly->stageTools()->backbutton());
    } else {
      for (int i = 0; i < 2 && UIController::instance().currentpage == 1 && !AlertView::current(); ++i) {
        app->window()->pressKey("Escape");
        advance(0.05);
      }
    }
    advance(0.5);
  }
  // The changes, in a new unlocked song other than the demo, whose file is as it was.
  void expectkeptasnew(const std::string& copy) {
    EXPECT_NE(copy, kDemo);
    EXPECT_FALSE(MSongManager::instance().songsislocked(copy));
    EXPECT_EQ(MSongManager::storedlocked(songsDir() + "/" + copy), std::optional<bool>(false));
    auto song = MSongManager::readsong(songsDir() + "/" + copy);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(song->mobjects.size(), opened + 2);
    int lines = 0, planets = 0;
    for (const tarvo::Value& d : song->mobjects) {
      lines += d.intFor("shape_type") == kindcode(ObjectKind::Line) ? 1 : 0;
      planets += d.intFor("shape_type") == kindcode(ObjectKind::Planet) ? 1 : 0;
    }
    EXPECT_GE(lines, 2);  // the floor and the line drawn
    EXPECT_EQ(planets, 1);
    EXPECT_EQ(read(songsDir() + "/" + kDemo), demobytes);
  }
};

TEST_F(LockedSongChangesTest, LeavingAChangedDemoAsksAndReturnOrEscapeKeepTheChangesAsANewSong) {
  enum class Answer { None, Return, Escape, Leave };
  struct Case {
    const char* name;
    bool change;
    bool escape;  // leaves by Escape, else by the back corner
    Answer answer;
    bool zoom = false;    // the view zoomed first
    bool linger = false;  // left well after the autosave's period, which never writes it
  };
  const Case cases[] = {
      {"unchanged, back corner", false, false, Answer::None},
      {"unchanged, Escape", false, true, Answer::None},
      {"only zoomed, back corner", false, false, Answer::None, true},
      {"back corner, Return", true, false, Answer::Return},
      {"Escape, Escape", true, true, Answer::Escape},
      {"back corner, Leave", true, false, Answer::Leave},
      {"zoomed and changed, left after 25 s, Return", true, false, Answer::Return, true, true},
  };
  launch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t songs = songcount(), tiles = vc().homeview()->songfiles().size();
    ASSERT_NO_FATAL_FAILURE(opendemo(c.change, c.zoom));
    if (c.linger) advance(25.0);
    leave(c.escape);
    if (c.answer == Answer::None) {
      EXPECT_EQ(AlertView::current(), nullptr);
    } else {
      // The question, over the stage page, until it is answered.
      ASSERT_TRUE(questionshows());
      EXPECT_EQ(UIController::instance().currentpage, 1);
      if (c.answer == Answer::Return) app->window()->pressKey("Return");
      if (c.answer == Answer::Escape) app->window()->pressKey("Escape");
      if (c.answer == Answer::Leave) press(*AlertView::current()->buttonAt(LockedChangesQuestion::kLeave));
      advance(1.0);
      EXPECT_EQ(AlertView::current(), nullptr);
    }
    EXPECT_EQ(UIController::instance().currentpage, 0);
    EXPECT_EQ(read(songsDir() + "/" + kDemo), demobytes);
    const bool kept = c.answer == Answer::Return || c.answer == Answer::Escape;
    EXPECT_EQ(songcount(), songs + (kept ? 1 : 0));
    ASSERT_EQ(vc().homeview()->songfiles().size(), tiles + (kept ? 1 : 0));
    if (kept) {
      const std::string copy = vc().homeview()->songfiles().back();
      EXPECT_TRUE(fs::exists(MSongManager::screenshotpath(copy)));  // its tile's picture
      expectkeptasnew(copy);
    }
  }
}

TEST_F(LockedSongChangesTest, ClosingTheWindowOrStartingTheTutorialAsksTooAndAQuitByItselfKeeps) {
  enum class Way { CloseWindow, StageTutorial, QuitUnasked };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {{"close window", Way::CloseWindow},
                        {"tutorial from the stage", Way::StageTutorial},
                        {"quit by a signal", Way::QuitUnasked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch();
    const size_t songs = songcount();
    ASSERT_NO_FATAL_FAILURE(opendemo(true));
    if (c.way == Way::QuitUnasked) {
      app->applicationWillTerminate();
    } else {
      if (c.way == Way::CloseWindow)
        app->window()->requestClose();
      else
        NotificationCenter::defaultCenter().post(AppNotifications::kStageTutorial);
      advance(0.3);
      ASSERT_TRUE(questionshows());
      EXPECT_FALSE(app->window()->closing());
      EXPECT_FALSE(TutorialManager::instance().active());
      app->window()->pressKey("Return");
      advance(0.5);
    }
    MSongManager::instance().waitforwrites();
    EXPECT_EQ(songcount(), songs + 1);
    std::string copy;
    for (const auto& e : fs::directory_iterator(songsDir()))
      if (e.path().filename().string().size() == 14) copy = e.path().filename().string();
    ASSERT_FALSE(copy.empty());
    expectkeptasnew(copy);
    if (c.way == Way::CloseWindow) {
      EXPECT_TRUE(app->window()->closing());
    }
    if (c.way == Way::StageTutorial) {
      EXPECT_TRUE(TutorialManager::instance().active());
      EXPECT_EQ(TutorialManager::instance().getfromsongfilename(), copy);
    }
    app.reset();
    fs::remove(songsDir() + "/" + copy);
  }
}

}  // namespace
