// The command bar under synthetic touches and the manual clock, over the real
// engine, stage, kit and song managers: play/pause, the recording and its
// ends, the FILE menu, UNDO, the kit-set strip, the popup toggles and the
// tutorial's hold on the bar.
#include <unistd.h>

#include <filesystem>

#include "CommandBarFixture.h"
#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "audioengine/EngineNotifications.h"
#include "importexport/recording/RecordingAlerts.h"
#include "stage/song/MUndoManager.h"
#include "stagetools/PagedStripDrags.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"

namespace fs = std::filesystem;
using tarvo::AlertView;
using tarvo::NotificationCenter;
namespace names = StageToolsNotifications;

namespace {

// The tests check the result straight after calling this, so they rely on observers having run by
// the time post returns.
void post(const char* name) {
  NotificationCenter::defaultCenter().post(name);
}

}  // namespace

// ---- play/pause ----------------------------------------------------------------

TEST_F(CommandBarFixture, PlayPauseTogglesTheStageAndItsPicture) {
  makebar();
  // The rest of the test counts on a paused start: the first tap has to mean play and the second
  // pause.
  ASSERT_TRUE(stage->paused);
  // The recorder keeps the posts of the names it is given, in order of arrival. A count or an
  // exact list therefore also shows that nothing further under those names was posted.
  NoteRecorder rec({EngineNotifications::kStagetoolsPlaypauseUpdate});
  tap(*bar->playpausebutton());
  EXPECT_FALSE(stage->paused);
  EXPECT_TRUE(Sequencer::instance().isPlaying());
  EXPECT_TRUE(shows(bar->playpausebutton(), "pause"));
  tap(*bar->playpausebutton());
  EXPECT_TRUE(stage->paused);
  EXPECT_TRUE(shows(bar->playpausebutton(), "play"));
  // One post for each of the two taps. The direct change to the stage further down comes after
  // this count.
  EXPECT_EQ(rec.notes.size(), 2u);
  EXPECT_EQ(bartutorial.asked, (std::vector<int>{}));  // the tutorial is not running: no gate asked

  // Someone else plays the stage: the picture follows the notification.
  stage->paused = false;
  // The flag was set directly on the stage, past the button, so the new picture can come from this
  // post alone.
  post(EngineNotifications::kStagetoolsPlaypauseUpdate);
  EXPECT_TRUE(shows(bar->playpausebutton(), "pause"));

  // A dimmed picture is shown whole again.
  bar->playpausebutton()->updateimgalpha(0.3);
  bar->playpauseconnectionupdate();
  EXPECT_DOUBLE_EQ(bar->playpausebutton()->getimgview()->alpha(), 1);
}

// ---- REC -----------------------------------------------------------------------

TEST_F(CommandBarFixture, RecTwiceRecordsAWavAndOpensTheExportOnce) {
  makebar();
  NoteRecorder rec({AppNotifications::kStagetoolsexportShow});
  LiveRecController& live = LiveRecController::instance();
  tap(*bar->recbutton());
  // The bar's own recording state and the recorder's isRecording are separate flags. The tests
  // check both, because they do not have to change at the same moment when a take ends.
  ASSERT_TRUE(bar->recording().recording());
  EXPECT_TRUE(live.isRecording);
  EXPECT_TRUE(shows(bar->recbutton(), "rec_on"));
  // Audio has to pass through the engine during the take, or there would be no frames to find in
  // the file afterwards.
  render(20);
  tap(*bar->recbutton());
  // The bar is idle as soon as the second tap returns, while the recorder's flag is checked after
  // further rendering has let the file be closed.
  EXPECT_FALSE(bar->recording().recording());
  EXPECT_TRUE(shows(bar->recbutton(), "rec_off"));
  render(2);  // the render thread ends the file
  EXPECT_FALSE(live.isRecording);
  EXPECT_EQ(rec.notes.size(), 1u);
  const long frames = wavframes(live.temporaryFilePath());
  EXPECT_GT(frames, 0);
  // The length read back from the file must equal the recorder's own count, so a header that was
  // not brought up to date or frames lost at the end would show here.
  EXPECT_EQ(uint64_t(frames), live.lastFramesWritten());
}

// The help popup's tutorial start ends a running recording: the file is
// finished at once and stays marked as interrupted, the bar says so for the
// recordings to keep it, and no export popup opens.
TEST_F(CommandBarFixture, RecCancelEndsAndKeepsTheRecordingWithoutTheExport) {
  makebar();
  NoteRecorder rec({AppNotifications::kStagetoolsexportShow, AppNotifications::kStageToolsRecInterrupted});
  LiveRecController& live = LiveRecController::instance();
  tap(*bar->recbutton());
  render(20);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStageToolsRecCancel);
  EXPECT_FALSE(bar->recording().recording());
  EXPECT_TRUE(shows(bar->recbutton(), "rec_off"));
  // Checked with no render in between, unlike after a second tap on REC: cancelling must not
  // depend on another audio block arriving to finish the file.
  EXPECT_FALSE(live.isRecording);
  // Both names are being recorded, so this exact list also proves that the export popup was not
  // asked for.
  EXPECT_EQ(rec.names(), std::vector<std::string>{AppNotifications::kStageToolsRecInterrupted});
  EXPECT_TRUE(std::filesystem::exists(live.takeInProgressPath())) << "marked, as a quit leaves it";
  const long frames = wavframes(live.temporaryFilePath());
  EXPECT_GT(frames, 0) << "the recording is kept";
  EXPECT_EQ(uint64_t(frames), live.lastFramesWritten());
  render(2);
  // A second cancel finds the bar idle. The count below still holds the one post from the first
  // cancel, so this one must add nothing.
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStageToolsRecCancel);
  EXPECT_EQ(rec.notes.size(), 1u) << "nothing recording: nothing said";
}

// Hiding the bar during a take stops it as REC would, with the difference that no export is
// offered. The recorder gets two more renders to finish before its flag is checked, and the button
// must already have its idle picture for the next show.
TEST_F(CommandBarFixture, HideEndsTheRecordingWithoutTheExport) {
  makebar();
  NoteRecorder rec({AppNotifications::kStagetoolsexportShow});
  tap(*bar->recbutton());
  render(5);
  bar->hide();
  EXPECT_FALSE(bar->visible());
  EXPECT_FALSE(bar->recording().recording());
  render(2);
  EXPECT_FALSE(LiveRecController::instance().isRecording);
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_TRUE(shows(bar->recbutton(), "rec_off"));
}

// The take ends here from the recorder's side, with no tap on REC. The bar has to notice this and
// return to idle by itself, and what was written before the failure is still offered for export.
TEST_F(CommandBarFixture, ARecordingTheRecorderGivesUpBringsRecBackToIdle) {
  makebar();
  NoteRecorder rec({AppNotifications::kStagetoolsexportShow});
  LiveRecController& live = LiveRecController::instance();
  bar->rec();
  render(2);
  // The failure is switched on after the take has started and rendered a little, so it hits a
  // running recording and not the start of one.
  live.failWritesForTests();
  // The writer thread notices the failure on its next write and the next
  // append reports it: bounded by a count, not by time.
  for (int i = 0; i < 20000 && live.isRecording; ++i) {
    // Rendering keeps the appends coming, and the short sleep gives the writer thread time to run.
    // With 20000 turns of at least 100 microseconds the loop waits two seconds or more before the
    // assertion below fails.
    render(1);
    if (live.isRecording) usleep(100);
  }
  ASSERT_FALSE(live.isRecording);
  // Runs the main loop without moving the clock. The bar is checked after this turn and not
  // straight after the loop, since the recorder's end has to reach it first.
  advance(0);
  EXPECT_FALSE(bar->recording().recording());
  EXPECT_TRUE(shows(bar->recbutton(), "rec_off"));
  EXPECT_EQ(rec.notes.size(), 1u) << "the kept take is offered for export";
  advance(1.0);
  EXPECT_EQ(bar->recbutton()->backgroundColor(), ControlsLook::nearblack) << "no blink left";
}

// The blink is driven by the manual clock, so its phases can be checked exactly. Both the flag and
// the button's colour are compared, as they have to change together.
TEST_F(CommandBarFixture, RecBlinksDarkAtOnceThenRedEveryHalfSecond) {
  makebar();
  bar->rec();
  auto colour = [&] { return bar->recbutton()->backgroundColor(); };
  EXPECT_TRUE(bar->recording().blinkdark());
  EXPECT_EQ(colour(), ControlsLook::nearblack);
  // The start is dark, checked above. These are the states after each half second: red at 0.5 s,
  // dark at 1.0 s, red at 1.5 s and dark at 2.0 s.
  const bool expectdark[] = {false, true, false, true};
  for (bool dark : expectdark) {
    advance(0.5);
    EXPECT_EQ(bar->recording().blinkdark(), dark);
    EXPECT_EQ(colour(), dark ? ControlsLook::nearblack : ControlsLook::wine);
  }
  bar->rec();
  advance(1.0);
  EXPECT_EQ(colour(), ControlsLook::nearblack) << "the blink stops with the recording";
}

// The disk fills up during a take: the recorder's one question is asked while
// the take goes on, and its answer is what happens to the take ("Yes" keeps it
// and offers it for export, "No" drops it); the bar adds no alert of its own.
// The tutorial refusing REC meanwhile changes nothing.
TEST_F(CommandBarFixture, FullDiskAsksOnceAndTheAnswerDecides) {
  // The two flags give four combinations, and the expected outcome below depends on keep alone.
  // That is how the test shows that a refusing tutorial has no say in what happens to the take.
  struct Case {
    bool keep;
    bool tutorialrefuses;
  };
  // Registers the alerts for the length of the test and takes the pointer back in the destructor.
  // A failed ASSERT returns early, and without this the recorder would be left pointing at an
  // object that no longer exists.
  struct Installed {
    RecordingAlerts alerts;
    Installed() { RecController::setAlerts(&alerts); }
    ~Installed() { RecController::setAlerts(nullptr); }
  } installed;
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << (c.keep ? "Yes" : "No") << (c.tutorialrefuses ? ", refused" : ""));
    // Every case builds its own bar, and the end of the loop body takes it out of the window
    // again, so no case starts with the buttons or the recording of the one before.
    makebar();
    AlertView::resetForTests();
    NoteRecorder rec({AppNotifications::kStagetoolsexportShow});
    LiveRecController& live = LiveRecController::instance();
    // 1 << 40 bytes is 1 TiB, ample room, so the take starts without a question.
    live.freeSpace = [] { return uint64_t{1} << 40; };
    bar->rec();
    ASSERT_TRUE(bar->recording().recording());
    render(10);
    // The tutorial starts refusing after the take has begun. Set any earlier, the gate would stop
    // rec() itself and there would be no take to ask about.
    bartutorial.on = c.tutorialrefuses;
    bartutorial.allow = !c.tutorialrefuses;
    // 50 << 20 is 52,428,800 bytes, or 50 MiB. The recorder reads the free space through this
    // function, so replacing it makes the disk look nearly full in the middle of the take.
    live.freeSpace = [] { return uint64_t{50} << 20; };
    // The question need not come with the very next block, so rendering goes on until it appears,
    // for 100 blocks at most.
    for (int i = 0; i < 100 && !AlertView::current(); ++i) render(1);
    ASSERT_NE(AlertView::current(), nullptr);
    EXPECT_EQ(AlertView::current()->title(), RecordingAlerts::kDiskSpaceTitle);
    EXPECT_EQ(AlertView::current()->textField(), nullptr) << "nothing to type";
    EXPECT_NE(AlertView::current()->message().find("goes on until you answer"), std::string::npos)
        << "says what happens meanwhile: " << AlertView::current()->message();
    // The disk still looks full during these blocks. They would bring up a second question if the
    // recorder asked again while the first is waiting.
    render(5);
    EXPECT_EQ(AlertView::queuedCount(), 0u) << "one question";
    EXPECT_TRUE(live.isRecording) << "the take goes on until the answer";
    EXPECT_TRUE(bar->recording().recording());
    EXPECT_TRUE(rec.notes.empty());

    // Button 1 is "Yes" and button 0 is "No". The files are checked after two more renders, which
    // let the recorder carry out the answer.
    AlertView::current()->dismiss(c.keep ? 1 : 0);
    render(2);
    EXPECT_FALSE(live.isRecording);
    EXPECT_FALSE(bar->recording().recording());
    EXPECT_TRUE(shows(bar->recbutton(), "rec_off"));
    EXPECT_EQ(AlertView::current(), nullptr) << "nothing more to answer";
    if (c.keep) {
      EXPECT_GT(wavframes(live.temporaryFilePath()), 0) << "what was recorded is kept";
      EXPECT_EQ(rec.notes.size(), 1u) << "and offered for export";
    } else {
      EXPECT_FALSE(fs::exists(live.temporaryFilePath())) << "the take is dropped";
      EXPECT_TRUE(rec.notes.empty());
    }
    // Opens the gate again for the next case, whose rec() would otherwise be refused before its
    // take could start.
    bartutorial.on = false, bartutorial.allow = true;
    AlertView::resetForTests();
    bar->removeFromSuperview();
  }
}

// The stage is left playing: the export popup pauses it while it shows and plays it again after.
TEST_F(CommandBarFixture, BackgroundStopEndsTheTakeAndOpensTheExport) {
  makebar();
  stage->play();
  NoteRecorder rec({AppNotifications::kStagetoolsexportShow});
  post(AppNotifications::kStageToolsRecStop);  // nothing recording: nothing happens
  EXPECT_FALSE(stage->paused);
  bar->rec();
  post(AppNotifications::kStageToolsRecStop);
  EXPECT_FALSE(stage->paused);
  EXPECT_FALSE(bar->recording().recording());
  EXPECT_EQ(rec.notes.size(), 1u);
  // The take is already over, so neither a cancel nor a full disk has anything to act on: the
  // export count stays at one and no alert appears.
  post(AppNotifications::kStageToolsRecCancel);
  post(EngineNotifications::kOutOfDiskSpace);
  EXPECT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(AlertView::current(), nullptr);
}

// Each limit is tested from just below and just above: 199 and 201 MiB for REC, 49 and 51 MiB for
// FILE. Being refused means seeing the space alert; being let through means a running take or the
// open FILE menu.
TEST_F(CommandBarFixture, TooLittleFreeSpaceRefusesWithTheAlert) {
  struct Case {
    float freemib;
    bool rec;  // REC (200 MiB) or FILE (50 MiB)
    bool refused;
  };
  const Case cases[] = {{199, true, true}, {201, true, false}, {49, false, true}, {51, false, false}};
  makebar();
  for (const Case& c : cases) {
    // An alert left from the previous case, such as the FILE menu, would otherwise be taken for
    // the answer to this one.
    AlertView::resetForTests();
    UIController::setFreeSpaceOverrideForTests(c.freemib);
    if (c.rec)
      bar->rec();
    else
      bar->file();
    const AlertView* alert = AlertView::current();
    // The FILE menu is an alert too, so the presence of one proves nothing. The message text tells
    // a refusal from the menu.
    const bool spacealert = alert && alert->message().find("not enough space") != std::string::npos;
    EXPECT_EQ(spacealert, c.refused) << c.freemib;
    if (spacealert) {
      const std::string needed = c.rec ? "200 MB" : "50 MB";  // in the interface's language's unit
      EXPECT_NE(alert->message().find(needed), std::string::npos) << alert->message();
    }
    if (c.rec) {
      EXPECT_EQ(bar->recording().recording(), !c.refused) << c.freemib;
    } else {
      EXPECT_EQ(alert && !spacealert, !c.refused) << "the FILE menu at " << c.freemib;
    }
    // Ends the take that the 201 MiB case started, so the FILE cases after it begin with an idle
    // bar.
    bar->rec_cancel();
  }
}

// ---- FILE ----------------------------------------------------------------------

TEST_F(CommandBarFixture, FileLocksUnlocksAndDuplicates) {
  makebar();
  MSongManager& songs = MSongManager::instance();
  NoteRecorder rec(
      {AppNotifications::kLockUpdate, AppNotifications::kUnlockUpdate, AppNotifications::kHomeAddhomesong});
  // Autosave is started first, so that finding it off after locking can be put down to the lock.
  songs.song_autosave_start();

  // The menu: cancel, Lock, Duplicate.
  tap(*bar->filebutton());
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->buttonTitleAt(1), "Lock");
  EXPECT_EQ(AlertView::current()->buttonTitleAt(2), "Duplicate");
  // The answer takes effect before dismiss returns: the song's name, the lock and the autosave
  // state are read with no advance in between. The file itself is the exception and needs the wait
  // below.
  AlertView::current()->dismiss(StageToolsFileMenu::kLockOrUnlock);
  const std::string name = songs.currentsongfilename();
  ASSERT_FALSE(name.empty()) << "locking saves a new song first";
  EXPECT_TRUE(stage->locked);
  EXPECT_FALSE(songs.doautosave());
  EXPECT_TRUE(songs.songsislocked(name));
  songs.waitforwrites();  // the song is written on the writer's thread
  EXPECT_TRUE(fs::exists(songs.getFilePath(name)));
  EXPECT_TRUE(fs::exists(MSongManager::screenshotpath(name))) << "the home tile's picture";
  EXPECT_TRUE(shows(bar->filebutton(), "lock_on"));
  // The post carries the song's file name as its object, which tells an observer which song was
  // locked. Unlocking is checked for the same below.
  ASSERT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(rec.notes[0].name, AppNotifications::kLockUpdate);
  EXPECT_EQ(rec.notes[0].object.asString(), name);

  // Unlock.
  bar->file();
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->buttonTitleAt(1), "Unlock");
  AlertView::current()->dismiss(StageToolsFileMenu::kLockOrUnlock);
  EXPECT_FALSE(stage->locked);
  EXPECT_TRUE(songs.doautosave());
  EXPECT_FALSE(songs.songsislocked(name));
  EXPECT_TRUE(shows(bar->filebutton(), "lock_off"));
  ASSERT_EQ(rec.notes.size(), 2u);
  EXPECT_EQ(rec.notes[1].name, AppNotifications::kUnlockUpdate);
  EXPECT_EQ(rec.notes[1].object.asString(), name);

  // Duplicate of a locked song: a new unlocked song, autosave back on.
  bar->file();
  AlertView::current()->dismiss(StageToolsFileMenu::kLockOrUnlock);
  ASSERT_TRUE(stage->locked);
  // Drops the posts from locking and unlocking, so that the list checked after Duplicate holds
  // what Duplicate itself posted.
  rec.notes.clear();
  bar->file();
  AlertView::current()->dismiss(StageToolsFileMenu::kDuplicate);
  const std::string copy = songs.currentsongfilename();
  EXPECT_NE(copy, name);
  EXPECT_FALSE(stage->locked);
  EXPECT_TRUE(songs.doautosave());
  EXPECT_TRUE(songs.songsislocked(name)) << "the original stays locked";
  EXPECT_FALSE(songs.songsislocked(copy));
  EXPECT_TRUE(shows(bar->filebutton(), "lock_off"));
  // The stage went from locked to unlocked, yet no unlock is posted: the original song is still
  // locked, and what changed is which song is open. The one post is for the new song on the home
  // page.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kHomeAddhomesong}));

  // Cancel changes nothing.
  bar->file();
  AlertView::current()->dismiss(StageToolsFileMenu::kCancel);
  EXPECT_FALSE(stage->locked);
  EXPECT_EQ(songs.currentsongfilename(), copy);
  // The one note is still the one from Duplicate, so Cancel posted nothing.
  EXPECT_EQ(rec.notes.size(), 1u);
}

// The stage is locked before the bar is made and no lock update is posted. The picture and the
// colour must therefore be read from the stage when the bar appears.
TEST_F(CommandBarFixture, ShowTakesTheLockLookFromTheStage) {
  stage->locked = true;
  makebar();
  EXPECT_TRUE(shows(bar->filebutton(), "lock_on"));
  EXPECT_EQ(bar->filebutton()->backgroundColor(), ControlsLook::wine);
}

// ---- UNDO ----------------------------------------------------------------------

TEST_F(CommandBarFixture, UndoIsDisabledUntilThereIsSomethingToUndo) {
  makebar();
  EXPECT_TRUE(bar->undobutton()->isdisabled());
  // A tap on the disabled button must not reach the undo code: nothing is reported to the
  // tutorial, and the song is not marked as needing a save.
  tap(*bar->undobutton());
  EXPECT_TRUE(bartutorial.reported.empty());
  EXPECT_FALSE(MSongManager::instance().issaveneeded());

  // Storing a step is enough to enable the button. The test posts nothing and does not show the
  // bar again.
  stage->undomanager().addundo();
  EXPECT_FALSE(bar->undobutton()->isdisabled());
  stage->physic_speed_ratio = 0.25f;
  tap(*bar->undobutton());
  EXPECT_EQ(bartutorial.reported, std::vector<int>{StageToolsActions::kUndoDone});
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  // One step was stored and one undo used it up, so the button goes back to disabled by itself.
  EXPECT_FALSE(stage->undomanager().candoundo());
  EXPECT_TRUE(bar->undobutton()->isdisabled());
}

// ---- kit-set strip -------------------------------------------------------------

TEST_F(CommandBarFixture, ASwipeToAnotherSetLoadsItAndTellsTheTutorial) {
  makebar();
  MKitManager& kits = MKitManager::instance();
  // The first set is the starting point, so one page to the left must end at index 1.
  ASSERT_EQ(kits.setkitindex(), 0);
  StageToolsKitSetsStrip& strip = *bar->kitsstrip();
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset});
  // A quick swipe to the left, released while moving.
  const tarvo::Point start = strip.convertPointTo({150, 25}, nullptr);
  window->touchBegan(1, start);
  // Six moves of 20 points at 60 per second cover 120 points in a tenth of a second, about 1200
  // points per second. No time passes between the last move and the release, so the finger leaves
  // while still moving.
  for (int i = 1; i <= 6; ++i) {
    advance(1.0 / 60);
    window->touchMoved(1, {start.x - 20 * i, start.y});
  }
  window->touchEnded(1, {start.x - 120, start.y});
  // Gives the scroll time to slow down and settle, since the set is loaded when it comes to rest
  // and not at the release.
  advance(2.0);
  EXPECT_EQ(kits.setkitindex(), 1);
  const tarvo::Value set = kits.kitssets()[1];
  // A set names its circle and rectangle kits by reference. Each reference is looked up again
  // here, to check that both kits follow the set and not just the set's index.
  EXPECT_EQ(kits.circlekitindex(), kits.getkitsrefindex(set.stringFor("circleref")));
  EXPECT_EQ(kits.rectanglekitindex(), kits.getkitsrefindex(set.stringFor("rectangleref")));
  EXPECT_EQ(bartutorial.reported, std::vector<int>{StageToolsActions::kKitSetChanged});
  EXPECT_EQ(rec.notes.size(), 1u);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

// Each row of the shared drag table gives a distance and the page where the strip should come to
// rest. Some may settle back on the starting page, and then the tutorial must not be told of a
// change.
TEST_F(CommandBarFixture, ASlowDragEndingStillSettlesOnTheNearestSetAndLoadsIt) {
  makebar();
  MKitManager& kits = MKitManager::instance();
  StageToolsKitSetsStrip& strip = *bar->kitsstrip();
  for (const auto& drag : pageddrags::kSlowDrags) {
    SCOPED_TRACE(testing::Message() << drag.rows << " rows");
    // changeset moves the kit manager to the starting set and setsselect brings the strip to that
    // page. Neither may report to the tutorial, because the list checked below has no room for an
    // extra entry.
    StageToolsKitSetsStrip::changeset(pageddrags::kStartRow);
    strip.setsselect();
    pageddrags::slowdrag(
        *window, [this](double s) { advance(s); }, *strip.kitsscrollview(), drag.rows);
    // At rest the offset must be a whole number of pages: settling on page 2 means exactly two
    // strip widths, with no remainder left from the drag.
    EXPECT_DOUBLE_EQ(strip.kitsscrollview()->contentOffset().x,
                     drag.settles * strip.kitsscrollview()->bounds().size.width);
    EXPECT_EQ(kits.setkitindex(), drag.settles);
    // Told when it came to rest on another set.
    const std::vector<int> told = drag.settles == pageddrags::kStartRow
                                      ? std::vector<int>{}
                                      : std::vector<int>{StageToolsActions::kKitSetChanged};
    EXPECT_EQ(bartutorial.reported, told);
    bartutorial.reported.clear();
  }
}

// The circle kit is changed by hand while the set stays at 0. Coming to rest on the same page
// loads set 0 again and so brings its own circle kit back. It still posts the update and marks the
// song for saving, but the tutorial hears nothing, as the set is the same.
TEST_F(CommandBarFixture, SettlingOnTheSamePageReloadsWithoutReporting) {
  makebar();
  MKitManager& kits = MKitManager::instance();
  kits.setCirclekitindex(5);
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset});
  bar->kitsstrip()->scrollViewDidEndDecelerating();
  EXPECT_EQ(kits.setkitindex(), 0);
  EXPECT_EQ(kits.circlekitindex(), kits.getkitsrefindex(kits.kitssets()[0].stringFor("circleref")));
  EXPECT_EQ(rec.notes.size(), 1u);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  EXPECT_TRUE(bartutorial.reported.empty());
}

TEST_F(CommandBarFixture, ArrowsStepOnePageAndStopAtTheEnds) {
  makebar();
  MKitManager& kits = MKitManager::instance();
  StageToolsKitSetsStrip& strip = *bar->kitsstrip();
  const int last = kits.getsetscount() - 1;
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset});
  tap(*strip.leftarrowbutton());
  EXPECT_EQ(kits.setkitindex(), 0);
  EXPECT_TRUE(rec.notes.empty()) << "nothing before the first page";
  tap(*strip.rightarrowbutton());
  // The arrow scrolls to the page, so the clock has to run before the new set is loaded.
  advance(1.0);
  EXPECT_EQ(kits.setkitindex(), 1);
  EXPECT_EQ(strip.currentpage(), 1);
  tap(*strip.leftarrowbutton());
  advance(1.0);
  EXPECT_EQ(kits.setkitindex(), 0);
  // Each step to another set is a change of set, as a swipe's is.
  EXPECT_EQ(bartutorial.reported,
            (std::vector<int>{StageToolsActions::kKitSetChanged, StageToolsActions::kKitSetChanged}));
  bartutorial.reported.clear();

  // Changing the index in the manager does not by itself move the strip. The post that follows
  // makes it scroll to the manager's set.
  kits.setSetkitindex(last);
  post(names::kStagetoolsCommandSetsselect);
  EXPECT_EQ(strip.currentpage(), last);
  // Clears whatever jumping to the last page may have posted, so that the check below is about the
  // arrow alone.
  rec.notes.clear();
  tap(*strip.rightarrowbutton());
  advance(1.0);
  EXPECT_EQ(kits.setkitindex(), last);
  EXPECT_TRUE(rec.notes.empty()) << "nothing after the last page";
  EXPECT_TRUE(bartutorial.reported.empty()) << "no change at the ends, nothing told";
}

// The sets are emptied before the bar is made, so the strip is built with no pages. Settling, both
// steps and changeset(0) must then leave without a post, even though index 0 has no set behind it.
TEST_F(CommandBarFixture, NoKitSetsLeaveAnEmptyStripThatDoesNothing) {
  MKitManager::instance().kitssets().clear();
  makebar();
  StageToolsKitSetsStrip& strip = *bar->kitsstrip();
  EXPECT_TRUE(strip.kitscontentview()->subviews().empty());
  EXPECT_EQ(strip.kitsscrollview()->contentSize().width, 0);
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset});
  strip.scrollViewDidEndDecelerating();
  strip.nextset();
  strip.previousset();
  StageToolsKitSetsStrip::changeset(0);
  EXPECT_TRUE(rec.notes.empty());

  // Sets come back: the strip rebuilds on its notification.
  MKitManager::instance().refreshsets();
  post(names::kStagetoolsCommandSetsUpdate);
  // One page view for each set, and a content width of one strip width per set. With three sets
  // the strip would be three widths wide.
  EXPECT_EQ(strip.kitscontentview()->subviews().size(), size_t(MKitManager::instance().getsetscount()));
  EXPECT_EQ(strip.kitsscrollview()->contentSize().width,
            strip.kitsscrollview()->bounds().size.width * MKitManager::instance().getsetscount());
}

// The kit sets are there this time, but a page is as wide as the strip, so a width of zero leaves
// nothing to work out a page number from. The strip must stay on page 0 and ignore the steps.
TEST_F(CommandBarFixture, ZeroWidthStripDoesNothing) {
  StageToolsKitSetsStrip strip(tarvo::Rect{0, 0, 0, 50});
  strip.setsupdate();
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset});
  strip.scrollViewDidEndDecelerating();
  strip.nextset();
  strip.previousset();
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_EQ(strip.currentpage(), 0);
}

// ---- popups --------------------------------------------------------------------

TEST_F(CommandBarFixture, PopupButtonsOpenOrCloseTheirPopup) {
  // What to press, the popup it belongs to, the posts that open and close it, and what the
  // tutorial should be told on opening. FX is the one row here that reports anything.
  struct Case {
    std::function<void(StageToolsCommandView&)> press;
    int popup;
    const char* show;
    const char* hide;
    std::vector<int> reportsonopen;
  };
  const Case cases[] = {
      {[](StageToolsCommandView& b) { b.kitsshow(); },
       POPUP_KITSETS,
       AppNotifications::kStagetoolsetsShow,
       AppNotifications::kStagetoolsetsHide,
       {}},
      {[](StageToolsCommandView& b) { b.settings(); },
       POPUP_SETTINGS,
       AppNotifications::kStagetoolssettingsShow,
       AppNotifications::kStagetoolssettingsHide,
       {}},
      {[](StageToolsCommandView& b) { b.mixer(); },
       POPUP_MIXER,
       AppNotifications::kStagetoolsmixerShow,
       AppNotifications::kStagetoolsmixerHide,
       {}},
      {[](StageToolsCommandView& b) { b.fx(); },
       POPUP_FX,
       AppNotifications::kStagetoolsfxShow,
       AppNotifications::kStagetoolsfxHide,
       {StageToolsActions::kFxOpened}},
  };
  makebar();
  for (const Case& c : cases) {
    NoteRecorder rec({c.show, c.hide, AppNotifications::kPopupBgHide});
    bartutorial.reported.clear();
    // The mixer case starts with the settings popup current and the others with none. It shows
    // that a button closes when its own popup is current, and opens even while a different one is
    // up.
    UIController::instance().currentpopup = c.popup == POPUP_MIXER ? POPUP_SETTINGS : POPUP_NONE;
    c.press(*bar);
    EXPECT_EQ(rec.names(), std::vector<std::string>{c.show}) << c.show;
    EXPECT_EQ(bartutorial.reported, c.reportsonopen) << c.show;
    rec.notes.clear();
    bartutorial.reported.clear();
    // The current popup is set by hand, so the second press can be tested without the popups
    // themselves.
    UIController::instance().currentpopup = c.popup;
    c.press(*bar);
    // The order counts: the background is hidden first, then the popup. Closing reports nothing to
    // the tutorial, not even for FX.
    EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kPopupBgHide, c.hide})) << c.show;
    EXPECT_TRUE(bartutorial.reported.empty()) << c.show;
  }
}

TEST_F(CommandBarFixture, KitSetPageTapOpensTheChooserFresh) {
  makebar();
  NoteRecorder rec({AppNotifications::kStagetoolsetsShow});
  tap(*bar->kitsstrip()->kitscontentview()->subviews().front());
  advance(0.3);
  ASSERT_EQ(rec.notes.size(), 1u);
  // The type is checked before the value, so that false has to be a real Bool sent with the post
  // and not what an empty object might read as.
  EXPECT_EQ(rec.notes[0].object.type(), tarvo::Value::Type::Bool);
  EXPECT_FALSE(rec.notes[0].object.asBool());
}

TEST_F(CommandBarFixture, RefusedGatesDoNothing) {
  makebar();
  // The tutorial is running and answers no at every gate. The asked list records which action each
  // button put to it, and in which order, so it shows that the buttons did ask before doing
  // nothing.
  bartutorial.on = true;
  bartutorial.allow = false;
  NoteRecorder rec({AppNotifications::kStagetoolsetsShow, AppNotifications::kStagetoolssettingsShow,
                    AppNotifications::kStagetoolsmixerShow});
  bar->kitsshow();
  bar->settings();
  bar->playpause();
  bar->rec();
  bar->file();
  EXPECT_EQ(bartutorial.asked, (std::vector<int>{StageToolsActions::kKitSetTap, StageToolsActions::kSettings,
                                                 StageToolsActions::kPlayPause, StageToolsActions::kRec,
                                                 StageToolsActions::kFile}));
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_TRUE(stage->paused);
  EXPECT_FALSE(bar->recording().recording());
  EXPECT_EQ(AlertView::current(), nullptr);
  bar->mixer();  // MIXER asks no gate
  EXPECT_EQ(rec.names(), std::vector<std::string>{AppNotifications::kStagetoolsmixerShow});
}

// ---- tutorial ------------------------------------------------------------------

TEST_F(CommandBarFixture, WithTheTutorialOnlyUndoAndWhatItHighlightsRespond) {
  // The tutorial is on before the bar is made, so the bar already appears in its held state. The
  // undo step is stored too, as UNDO would otherwise be disabled for its own reason and the taps
  // would prove nothing.
  bartutorial.on = true;
  stage->undomanager().addundo();
  makebar();
  NoteRecorder rec({names::kMbuttonTouchupPlaypause, names::kMbuttonTouchupRec, names::kMbuttonTouchupFile,
                    names::kMbuttonTouchupMixer, names::kMbuttonTouchupFx, names::kMbuttonTouchupSettings,
                    names::kMbuttonTouchupUndo});
  for (MButton* b : {bar->playpausebutton(), bar->recbutton(), bar->filebutton(), bar->mixerbutton(),
                     bar->fxbutton(), bar->settingsbutton(), bar->undobutton()})
    tap(*b);
  // All seven buttons were tapped, and all seven posts are being listened for. The one that
  // arrives is from UNDO.
  EXPECT_EQ(rec.names(), std::vector<std::string>{names::kMbuttonTouchupUndo});
  EXPECT_DOUBLE_EQ(bar->mixerbutton()->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(bar->undobutton()->alpha(), 1);
  EXPECT_DOUBLE_EQ(bar->kitsstrip()->alpha(), 0.3);
  EXPECT_FALSE(bar->kitsstrip()->isUserInteractionEnabled());

  struct Case {
    const char* name;
    std::function<tarvo::View*()> control;
  };
  const Case cases[] = {
      {AppNotifications::kTutorialCommandMixer, [&] { return bar->mixerbutton(); }},
      {AppNotifications::kTutorialCommandFx, [&] { return bar->fxbutton(); }},
      {AppNotifications::kTutorialCommandSettings, [&] { return bar->settingsbutton(); }},
      {AppNotifications::kTutorialCommandKits, [&] { return bar->kitsstrip(); }},
  };
  for (const Case& c : cases) {
    post(c.name);
    tarvo::View* v = c.control();
    EXPECT_DOUBLE_EQ(v->alpha(), 1) << c.name;
    EXPECT_TRUE(v->isUserInteractionEnabled()) << c.name;
    // The kit-set strip is in this table too but is not a button, so the highlight check is left
    // out for it.
    if (auto* b = dynamic_cast<MButton*>(v)) {
      EXPECT_TRUE(b->dohighlight()) << c.name;
    }
  }
  rec.notes.clear();
  // MIXER was the first to be highlighted and three others followed. It must still respond, so a
  // new highlight does not take back an earlier one.
  tap(*bar->mixerbutton());
  EXPECT_EQ(rec.names(), std::vector<std::string>{names::kMbuttonTouchupMixer});
  EXPECT_FALSE(bar->playpausebutton()->dohighlight());

  // Without the tutorial, show gives everything back.
  bartutorial.on = false;
  // The bar is already visible here, so show has to undo the dimming and the touch block on a bar
  // that is up, and not only on one that was hidden.
  bar->show();
  for (MButton* b : {bar->playpausebutton(), bar->recbutton(), bar->filebutton()}) {
    EXPECT_DOUBLE_EQ(b->alpha(), 1);
    EXPECT_TRUE(b->isUserInteractionEnabled());
    EXPECT_TRUE(b->dohighlight());
  }
}
