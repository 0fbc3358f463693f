// SessionManager: start-up, time-stamp names, autosave, the local session-file
// flows, the launch load, and the deferred release of replaced Sessions.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "SessionTestSupport.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"

namespace sessiontest {
namespace {

class SessionManagerTest : public SessionEnvironment {
 protected:
  SessionManager& m() { return SessionManager::instance(); }
  // The list of saved sessions loads a short time after initEngine, so simulated time has to pass
  // before it can be used. A failed ASSERT leaves only this helper, not the calling test.
  void startUp() {
    m().initEngine();
    advance(0.3);
    ASSERT_TRUE(m().sessionRefsIsLoaded());
  }
  void writeFile(const std::string& name, const std::string& text) {
    std::ofstream(dataDir_ + "/" + name) << text;
  }
  // The file name and the name inside the archive are independent, which lets a test order files
  // by stamp and recognise them by name.
  void writeSession(const std::string& fileName, const std::string& name) {
    Session s(name);
    ASSERT_TRUE(s.archiveToFile(dataDir_ + "/" + fileName));
  }
};

TEST_F(SessionManagerTest, StartUp) {
  watch({EngineNotifications::kSessionRefsLoaded, EngineNotifications::kIcloudUpdateSwitch});
  m().initEngine();
  EXPECT_FALSE(m().currentSession());
  EXPECT_FALSE(m().sessionRefsIsLoaded());
  EXPECT_TRUE(m().launch());
  EXPECT_EQ(m().getSessionNameAt(0), "UNTITLED SONG");
  EXPECT_EQ(m().getSessionFileNameAt(0), "");
  // Until the list has loaded every lookup gets a placeholder answer and even -5 passes as an
  // index. Once it has loaded, index 0 is refused because the list is empty.
  EXPECT_TRUE(m().checkSessionIndex(-5));
  EXPECT_EQ(m().getSessionIndexFromFilename("x"), -1);
  EXPECT_TRUE(m().getSessionNames().empty());
  EXPECT_EQ(host_.pauses, 1);
  EXPECT_TRUE(m().autoSaveIsRunning());
  // The load falls between 0.2 and 0.3 seconds, so it is checked on both sides.
  advance(0.2);
  EXPECT_FALSE(m().sessionRefsIsLoaded());
  EXPECT_EQ(postCount(EngineNotifications::kIcloudUpdateSwitch), 1);
  advance(0.1);
  EXPECT_TRUE(m().sessionRefsIsLoaded());
  EXPECT_TRUE(m().sessionRefs()->empty());
  EXPECT_FALSE(m().launch());
  EXPECT_EQ(postCount(EngineNotifications::kSessionRefsLoaded), 1);
  EXPECT_FALSE(m().checkSessionIndex(0));
}

// A current Session that has no entry in the list has no file to go to, so neither the direct save
// nor the autosave may create one.
TEST_F(SessionManagerTest, SavingWithAnEmptyListWritesNothing) {
  startUp();
  m().setCurrentSession(std::make_shared<Session>("song"));
  m().updateChanges();
  m().saveCurrentSession();
  advance(4.0);
  // Background saves must finish before the folder is examined, or a late write would go
  // unnoticed.
  m().waitForBackgroundSaves();
  EXPECT_TRUE(dataFiles().empty());
}

TEST_F(SessionManagerTest, InstantDateFileNames) {
  // The names use local time while timegm below reads the fields as UTC. Setting the zone to UTC
  // makes both agree, and tzset makes the C library notice the change.
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and appears as 03.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  const std::time_t when = timegm(&t);
  // The clock stands still, so any later name has to come from the search for a free second.
  m().setClockForTests([when] { return when; });
  EXPECT_EQ(m().getInstantDateFileName(), "20240305070809");
  // the same second again moves on to the next free one
  EXPECT_EQ(m().getInstantDateFileName(), "20240305070810");
  // Second 11 is taken by a file and second 12 by a folder under userkit, so the next free name
  // ends in 13.
  writeFile("20240305070811", "taken");
  std::filesystem::create_directories(dataDir_ + "/userkit/20240305070812");
  EXPECT_EQ(m().getInstantDateFileName(), "20240305070813");
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(m().getFilePath("x"), tarvo::AppPaths::documents() + "/.data/x");
}

// New sessions go to the front of the list, so B is at index 0 and A moves to 1.
TEST_F(SessionManagerTest, NewLoadDeleteFlows) {
  startUp();
  m().newSession("A");
  m().newSession("B");
  ASSERT_EQ(m().sessionRefs()->size(), 2u);
  EXPECT_EQ(m().getSessionNames(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(dataFiles().size(), 2u);
  EXPECT_EQ(m().currentSession()->name(), "B");
  EXPECT_EQ(m().currentSessionIndex(), 0);

  m().currentSession()->setBpm(140);
  m().loadSavedSession(1);
  EXPECT_EQ(m().currentSession()->name(), "A");
  EXPECT_EQ(m().currentSessionIndex(), 1);
  // The index is also kept in the user defaults, beyond the life of the manager.
  EXPECT_EQ(tarvo::UserDefaults::standard().integerForKey(EngineSettingsKeys::kCurrentSessionIndex), 1);
  EXPECT_GE(host_.updates, 3);
  // B was saved when A was loaded
  EXPECT_FLOAT_EQ(m().unarchiveSession(0)->bpm(), 140);

  const std::string bFile = m().getSessionFileNameAt(0);
  m().deleteSessionAt(0);
  EXPECT_FALSE(std::filesystem::exists(dataDir_ + "/" + bFile));
  EXPECT_EQ(m().getSessionNames(), (std::vector<std::string>{"A"}));
  // A stays current but moves from index 1 to 0, because the entry before it was deleted. The
  // index and file name have to follow it.
  EXPECT_EQ(m().currentSessionIndex(), 0);
  EXPECT_EQ(m().getCurrentSessionFileName(), m().getSessionFileNameAt(0));

  m().loadSavedSession(7);  // outside the list: a new untitled session
  EXPECT_EQ(m().currentSession()->name(), "UNTITLED SONG");
  EXPECT_EQ(m().sessionRefs()->size(), 2u);

  // The untitled session went in at the front, so A is at index 1 again.
  const std::string aFile = m().getSessionFileNameAt(1);
  m().loadSavedSessionWithFileName(aFile);
  EXPECT_EQ(m().currentSession()->name(), "A");
  EXPECT_EQ(m().getSessionIndexFromFilename(aFile), 1);
}

TEST_F(SessionManagerTest, RenameAndLock) {
  startUp();
  m().newSession("A");
  m().newSession("B");  // B index 0, A index 1
  // Renaming a session that is not current has to update both the list and the name inside its
  // file.
  m().renameSessionAt(1, "A2");
  EXPECT_EQ(m().getSessionNameAt(1), "A2");
  EXPECT_EQ(m().unarchiveSession(1)->name(), "A2");

  m().lockSession(1);
  EXPECT_TRUE(m().sessionIsLocked(1));
  EXPECT_TRUE(m().unarchiveSession(1)->isLocked());
  m().renameSessionAt(1, "ignored");
  EXPECT_EQ(m().getSessionNameAt(1), "A2");
  EXPECT_EQ(m().unarchiveSession(1)->name(), "A2");

  m().renameCurrentSession("B2");
  EXPECT_EQ(m().getSessionNameAt(0), "B2");
  m().lockSession(0);
  m().currentSession()->setBpm(200);
  m().saveCurrentSession();
  // The file still has a new Session's tempo of 120, not the 200 set after locking.
  EXPECT_FLOAT_EQ(m().unarchiveSession(0)->bpm(), 120);  // a locked session is not saved
  m().renameCurrentSession("B3");
  EXPECT_EQ(m().currentSession()->name(), "B2");
  m().unlockSession(0);
  EXPECT_FALSE(m().sessionIsLocked(0));
}

// The copy takes the pattern contents but not the lock, so a locked session can be duplicated and
// the result edited.
TEST_F(SessionManagerTest, Duplicate) {
  startUp();
  m().newSession("A");
  m().currentSession()->setStepEvent(3, 1, 2, true, 1.0f);
  m().currentSession()->setIsLocked(true);
  m().duplicateCurrentSessionWithName("copy");
  ASSERT_EQ(m().sessionRefs()->size(), 2u);
  EXPECT_EQ(m().getSessionNames(), (std::vector<std::string>{"copy", "A"}));
  EXPECT_EQ(m().currentSession()->name(), "copy");
  EXPECT_TRUE(m().currentSession()->getStepEvent(3, 1, 2));
  EXPECT_FALSE(m().currentSession()->isLocked());
  EXPECT_EQ(m().currentSessionIndex(), 0);
  EXPECT_EQ(dataFiles().size(), 2u);
}

TEST_F(SessionManagerTest, UndecodableFilesAreKept) {
  startUp();
  m().newSession("A");
  const std::string file = m().getSessionFileNameAt(0);
  writeFile(file, "not an archive");
  EXPECT_FALSE(m().unarchiveSession(0));
  EXPECT_TRUE(std::filesystem::exists(dataDir_ + "/" + file));
  m().loadSavedSession(0);  // keeps the current Session
  EXPECT_EQ(m().currentSession()->name(), "A");
}

TEST_F(SessionManagerTest, LaunchLoadLooksOnlyAtSessionFiles) {
  writeSession("20200101000000", "older");
  writeSession("20210101000000", "newer");
  writeFile("20220101000000", "garbage");
  writeFile("zzz.txt", "not a session");
  std::filesystem::create_directories(dataDir_ + "/userkit");
  std::filesystem::create_directories(dataDir_ + "/30000101000000");  // a folder with a stamp name

  // Files are counted newest first and unreadable ones keep their place, so index 0 is the garbage
  // file and falls back to an untitled session. The stamp-named folder and zzz.txt are not
  // counted. 3 and -1 are outside the list.
  struct Case {
    int index;
    std::string name;
  } cases[] = {{0, "UNTITLED SONG"}, {1, "newer"}, {2, "older"}, {3, "UNTITLED SONG"}, {-1, "UNTITLED SONG"}};
  for (const auto& c : cases) {
    // Each case starts from a fresh manager, as a real launch would. The files stay in place
    // between cases.
    SessionManager::resetForTests();
    m().initWithSavedSessionAtLaunch(c.index);
    ASSERT_TRUE(m().currentSession());
    EXPECT_EQ(m().currentSession()->name(), c.name) << c.index;
  }
  for (const char* kept : {"20220101000000", "zzz.txt", "userkit", "30000101000000", "20200101000000"})
    EXPECT_TRUE(std::filesystem::exists(dataDir_ + "/" + kept)) << kept;
  // Still the same three names, so the untitled fallback above left no file of its own.
  EXPECT_EQ(m().sessionFileNames(true),
            (std::vector<std::string>{"20220101000000", "20210101000000", "20200101000000"}));
}

TEST_F(SessionManagerTest, AutoSave) {
  startUp();
  m().newSession("A");
  const std::string path = m().getFilePath(m().getSessionFileNameAt(0));
  m().currentSession()->setBpm(99);
  m().updateChanges();
  // While the host is in the background the autosave skips its write and keeps the pending flag,
  // so the change is saved by the next pass in the foreground.
  host_.background = true;
  advance(2.1);
  m().waitForBackgroundSaves();
  EXPECT_FLOAT_EQ(Session::unarchiveFile(path)->bpm(), 120);
  EXPECT_TRUE(m().doSave());
  host_.background = false;
  advance(2.0);
  m().waitForBackgroundSaves();
  EXPECT_FLOAT_EQ(Session::unarchiveFile(path)->bpm(), 99);
  EXPECT_FALSE(m().doSave());

  auto& center = tarvo::NotificationCenter::defaultCenter();
  m().currentSession()->setBpm(77);
  // Nothing waits for background saves here: the file must be complete by the time post returns,
  // since the app may be suspended right after it.
  center.post(EngineNotifications::kAppDidEnterBackground);
  EXPECT_FLOAT_EQ(Session::unarchiveFile(path)->bpm(), 77);
  EXPECT_FALSE(m().autoSaveIsRunning());
  center.post(EngineNotifications::kAppWillEnterForeground);
  EXPECT_TRUE(m().autoSaveIsRunning());
  m().currentSession()->setBpm(88);
  center.post(EngineNotifications::kAppWillTerminate);
  EXPECT_FLOAT_EQ(Session::unarchiveFile(path)->bpm(), 88);
}

TEST_F(SessionManagerTest, ArchivesTakeTheSequencersLiveState) {
  // Archiving asks the host for the live positions, so the decoded Session has these values
  // although none was set on it.
  host_.patternIndex = 9;
  host_.songIndex = 4;
  host_.patternSync = 1;
  Session s("x");
  auto back = Session::unarchive(s.archivedData());
  EXPECT_EQ(back->archivedPatternIndex(), 9);
  EXPECT_EQ(back->archivedSongIndex(), 4);
  EXPECT_EQ(back->patternSync(), 1);
}

TEST_F(SessionManagerTest, SongListEditsMoveTheSequencer) {
  Session s("x");
  s.addSongPattern(3);
  s.addSongPattern(5);  // [0, 3, 5]
  // The sequencer is on index 2, pattern 5. Inserting before it moves the index to 3, and removing
  // entry 0 brings it back to 2, so the same pattern goes on playing.
  host_.songIndex = 2;
  s.addSongPattern(7, 1);  // [0, 7, 3, 5]
  EXPECT_EQ(host_.songIndex, 3);
  s.removeSongPatternAtIndex(0);  // [7, 3, 5]
  EXPECT_EQ(host_.songIndex, 2);
  EXPECT_EQ(host_.patternIndex, 5);  // the entry still playing
  host_.songIndex = 0;
  s.removeSongPatternAtIndex(0);  // [3, 5]: the playing entry removed, the next one plays
  EXPECT_EQ(host_.patternIndex, 3);
  // Each pause needs its resume, or playback would stay halted after an edit.
  EXPECT_EQ(host_.pausesFromSession, 2);
  EXPECT_EQ(host_.resumesFromSession, 2);
  s.setLoopMode(0);
  // Playing the last entry with loop mode 0 leaves nothing to go on to, so removing it rewinds to
  // 0 and stops.
  host_.songIndex = 1;
  s.removeSongPatternAtIndex(1);  // the playing entry was the last one
  EXPECT_EQ(host_.songIndex, 0);
  EXPECT_EQ(host_.stops, 1);
  s.selectTrack(12);
  EXPECT_EQ(host_.trackIndex, 12);
}

TEST_F(SessionManagerTest, ReplacedSessionsOutliveTheRenderCycle) {
  auto& mgr = m();
  mgr.setRenderRunning(true);
  auto a = std::make_shared<Session>("a");
  // A weak pointer watches the Session without keeping it alive; after the reset below the manager
  // is its only owner.
  std::weak_ptr<Session> weakA = a;
  mgr.setCurrentSession(a);
  a.reset();
  EXPECT_EQ(mgr.currentSessionForRender(), mgr.currentSession().get());
  mgr.setCurrentSession(std::make_shared<Session>("b"));
  EXPECT_EQ(mgr.currentSessionForRender()->name(), "b");
  EXPECT_FALSE(weakA.expired());
  // One finished cycle is not enough, as rendering works with a raw pointer and may still be using
  // the old Session. It is released only after the second.
  mgr.renderCycleCompleted();
  mgr.collectRetiredSessions();
  EXPECT_FALSE(weakA.expired());
  mgr.renderCycleCompleted();
  mgr.collectRetiredSessions();
  EXPECT_TRUE(weakA.expired());
  mgr.setCurrentSession(nullptr);
  EXPECT_EQ(mgr.currentSessionForRender(), nullptr);
  mgr.setRenderRunning(false);
  // With rendering stopped no cycle can hold a Session, so the retired list is emptied at once.
  EXPECT_EQ(mgr.retiredSessionCount(), 0u);
}

}  // namespace
}  // namespace sessiontest
