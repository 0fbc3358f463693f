// The cloud-container storage on a local folder: listing order, first
// gathering, demo install, migration, new/duplicate/delete/load, document
// states and their alerts, and the error path.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "SessionTestSupport.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "platform/foundation/DispatchQueue.h"

namespace sessiontest {
namespace {

namespace fs = std::filesystem;

// Runs the cloud storage on a local folder that plays the container. A test puts documents there
// with writeDoc(), calls start() and moves time with advance(), which lets loads, retries and the
// folder poll happen. Alerts collect in `presenter_` and are answered through SessionManager, with
// 0 for the cancel button and 1 for the other. Results are then read from three places that can
// disagree until a save or a poll: the files, the storage's lists and the current Session.
class SessionCloudStorageTest : public SessionEnvironment {
 protected:
  SessionManager& m() { return SessionManager::instance(); }
  SessionCloudStorage& cloud() { return m().cloud(); }
  std::string docs() const { return SessionCloudStorage::containerDocumentsPath(); }

  // File name and Session name are given separately, so a test can tell what was listed (the file
  // name) from what was loaded (the name inside).
  void writeDoc(const std::string& fileName, const std::string& sessionName, int ageSeconds) {
    fs::create_directories(docs());
    const std::string path = docs() + "/" + fileName + ".trv";
    Session s(sessionName);
    ASSERT_TRUE(s.archiveToFile(path));
    // Archiving stamps the file with the present time, so the age is applied afterwards. The list
    // order depends on it.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  }
  // With the default the migration question counts as already asked, so no alert gets in the way
  // of tests about something else.
  void start(bool migrationAsked = true) {
    auto& d = tarvo::UserDefaults::standard();
    d.setBool(EngineSettingsKeys::kIcloudMigration, migrationAsked);
    cloud().icloud_init();
    advance(0.5);
  }
  std::vector<std::string> containerFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code form gives an empty range when the folder does not exist, where the other
    // form would throw. The order of a directory listing is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(docs(), ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Counts every alert shown so far, including answered ones, so an expected 1 also means that it
  // did not come back.
  int alertCount(int type) const {
    int n = 0;
    for (const auto& a : presenter_.alerts) n += a.type == type;
    return n;
  }
};

TEST_F(SessionCloudStorageTest, ListsNewestFirst) {
  writeDoc("B", "b", 500);
  writeDoc("A", "a", 100);
  writeDoc("D", "d", 300);
  writeDoc("C", "c", 300);
  watch({EngineNotifications::kIcloudInitStart, EngineNotifications::kIcloudInitStop});
  start();
  EXPECT_EQ(m().storagetype(), SessionManager::kStorageCloud);
  // C and D get the same age, but each counts back from its own now(). C is written second, so it
  // is never the older of the two.
  EXPECT_EQ(cloud().icloud_sessionsnames(), (std::vector<std::string>{"A", "C", "D", "B"}));
  EXPECT_EQ(cloud().icloud_sessionsurls()[0], docs() + "/A.trv");
  EXPECT_EQ(cloud().icloud_sessionsdates().size(), 4u);
  EXPECT_EQ(m().getSessionNames(), cloud().icloud_sessionsnames());
  // Only four documents exist, so index 9 gets the placeholder name instead of an out-of-range
  // access.
  EXPECT_EQ(m().getSessionNameAt(9), "UNTITLED SONG");
  EXPECT_EQ(postCount(EngineNotifications::kIcloudInitStart), 1);
  EXPECT_EQ(postCount(EngineNotifications::kIcloudInitStop), 1);
  // The first gathering opened the document at the current index (0).
  ASSERT_TRUE(m().currentSession());
  EXPECT_EQ(m().currentSession()->name(), "a");
  EXPECT_EQ(cloud().icloud_currentdocument()->fileURL(), docs() + "/A.trv");
}

TEST_F(SessionCloudStorageTest, EmptyContainerGetsTheDemoSong) {
  start();
  EXPECT_EQ(containerFiles(), (std::vector<std::string>{"DEMO SONG.trv"}));
  ASSERT_TRUE(m().currentSession());
  EXPECT_EQ(m().currentSession()->name(), "DEMO SONG");
  // The list already holds the demo song, without waiting for the one-second poll.
  EXPECT_EQ(cloud().icloud_sessionsnames(), (std::vector<std::string>{"DEMO SONG"}));
  EXPECT_EQ(m().currentSessionIndex(), 0);
  EXPECT_TRUE(presenter_.alerts.empty());
}

TEST_F(SessionCloudStorageTest, MigrationQuestion) {
  struct Case {
    bool withDocument;
    int alert;
  } cases[] = {{false, 6}, {true, 7}};
  for (const auto& c : cases) {
    // Each case needs an empty container and fresh defaults. Tearing down first keeps the calls
    // paired with the ones the framework makes around the test body.
    TearDown();
    SetUp();
    if (c.withDocument) writeDoc("X", "x", 10);
    start(false);
    ASSERT_EQ(presenter_.alerts.size(), 1u);
    EXPECT_EQ(presenter_.alerts[0].type, c.alert);
    EXPECT_EQ(presenter_.alerts[0].message, "Do you want to copy your local songs to iCloud ?");
    EXPECT_EQ(presenter_.alerts[0].cancelButton, "No");
    EXPECT_EQ(presenter_.alerts[0].otherButton, "Yes");
    // The flag is stored when the question appears, before any answer, so it is not asked again at
    // the next start.
    EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(EngineSettingsKeys::kIcloudMigration));
    m().alertView_clickedButtonAtIndex(0);  // "No"
    advance(0.5);
    ASSERT_TRUE(m().currentSession());
    // After "No" the normal start goes on: the existing document is opened, or the demo song is
    // installed if there is none.
    EXPECT_EQ(m().currentSession()->name(), c.withDocument ? "x" : "DEMO SONG");
    EXPECT_EQ(cloud().icloud_currentalerttype(), 0);
  }
}

TEST_F(SessionCloudStorageTest, MigrationCopiesSessionFilesAndDeletesNothing) {
  Session one("song one"), two("Song Two");
  two.setBpm(150);
  ASSERT_TRUE(one.archiveToFile(dataDir_ + "/20200101000000"));
  ASSERT_TRUE(two.archiveToFile(dataDir_ + "/20200102000000"));
  // Named like a session file but unreadable, so it is counted and tried but not copied. The
  // folder below is no session file and is not counted.
  std::ofstream(dataDir_ + "/20200103000000") << "broken";
  fs::create_directories(dataDir_ + "/userkit");
  watch({EngineNotifications::kIcloudMigrationStart, EngineNotifications::kIcloudMigrationProgress,
         EngineNotifications::kIcloudMigrationStop});
  start(false);
  ASSERT_EQ(presenter_.alerts.size(), 1u);
  m().alertView_clickedButtonAtIndex(1);  // "Yes"
  advance(5.0);
  // File names are the Session names in capitals. The names inside keep their case, as the check
  // for "Song Two" below shows.
  EXPECT_EQ(containerFiles(), (std::vector<std::string>{"SONG ONE.trv", "SONG TWO.trv"}));
  EXPECT_FLOAT_EQ(Session::unarchiveFile(docs() + "/SONG TWO.trv")->bpm(), 150);
  EXPECT_TRUE(fs::exists(dataDir_ + "/20200103000000"));
  EXPECT_TRUE(fs::exists(dataDir_ + "/userkit"));
  EXPECT_TRUE(fs::exists(dataDir_ + "/20200101000000"));
  ASSERT_EQ(postCount(EngineNotifications::kIcloudMigrationStart), 1);
  // The start notification announces three candidates, the broken one included, but progress is
  // posted only for the two that are copied.
  EXPECT_EQ(posted_[0].object.asInt(), 3);
  EXPECT_EQ(postCount(EngineNotifications::kIcloudMigrationProgress), 2);
  EXPECT_EQ(postCount(EngineNotifications::kIcloudMigrationStop), 1);
  ASSERT_TRUE(m().currentSession());
  EXPECT_EQ(m().currentSession()->name(), "Song Two");
  EXPECT_FALSE(cloud().icloud_loadingsession());
}

TEST_F(SessionCloudStorageTest, ConflictAlertShowsOnce) {
  writeDoc("A", "a", 10);
  start();
  auto doc = cloud().icloud_currentdocument();
  ASSERT_TRUE(doc);
  doc->setDocumentState(SessionDocument::State::InConflict);
  // Setting the same state again must not stack a second alert on the open one.
  doc->setDocumentState(SessionDocument::State::InConflict);
  EXPECT_EQ(alertCount(SessionCloudStorage::kAlertConflict), 1);
  EXPECT_EQ(presenter_.alerts.back().cancelButton, "Current");
  EXPECT_EQ(presenter_.alerts.back().otherButton, "Latest");
  // another document's state is not ours to report
  SessionDocument other(docs() + "/A.trv");
  other.setDocumentState(SessionDocument::State::SavingError);
  // The total is checked, not one type, so an alert of any kind from the foreign document would
  // fail.
  EXPECT_EQ(presenter_.alerts.size(), 1u);

  // "Current": this device's Session is written over the file
  m().currentSession()->setBpm(171);
  m().alertView_clickedButtonAtIndex(0);
  advance(0.5);
  EXPECT_EQ(cloud().icloud_currentalerttype(), 0);
  EXPECT_FLOAT_EQ(Session::unarchiveFile(docs() + "/A.trv")->bpm(), 171);
}

TEST_F(SessionCloudStorageTest, KeepACopyOfADeletedSong) {
  writeDoc("MY SONG", "my song", 10);
  start();
  ASSERT_EQ(m().currentSession()->name(), "my song");
  // Held so that the old Session outlives the switch and its name can still be checked at the end.
  auto oldSession = m().currentSession();
  // Removed behind the storage's back, as a deletion on another device would be.
  fs::remove(docs() + "/MY SONG.trv");
  advance(1.1);  // the poll sees the open document gone
  ASSERT_EQ(alertCount(SessionCloudStorage::kAlertDeleted), 1);
  EXPECT_EQ(presenter_.alerts.back().message, "The current song has been deleted.");
  m().alertView_clickedButtonAtIndex(1);  // "Keep a copy"
  advance(1.5);
  EXPECT_EQ(containerFiles(), (std::vector<std::string>{"MY SONG - COPY.trv"}));
  EXPECT_EQ(m().currentSession()->name(), "MY SONG - COPY");
  EXPECT_EQ(oldSession->name(), "my song");  // the old document's Session is not renamed
}

TEST_F(SessionCloudStorageTest, ModifiedElsewhereAlertsAfterADelay) {
  writeDoc("A", "a", 100);
  start();
  // Archiving over the file moves its time from 100 s ago to now and changes the name inside, so
  // the reload can be recognised.
  Session other("a from elsewhere");
  ASSERT_TRUE(other.archiveToFile(docs() + "/A.trv"));
  advance(1.1);
  // One poll has passed by now, but the alert is held back; it is due by 4.1 s in all.
  EXPECT_EQ(alertCount(SessionCloudStorage::kAlertModified), 0);
  advance(3.0);
  ASSERT_EQ(alertCount(SessionCloudStorage::kAlertModified), 1);
  EXPECT_EQ(presenter_.alerts.back().cancelButton, "Update it");
  m().alertView_clickedButtonAtIndex(0);  // "Update it": reload the file
  advance(0.5);
  EXPECT_EQ(m().currentSession()->name(), "a from elsewhere");
  advance(5.0);
  // The reload must also take over the file's new time, or later polls would report the same
  // change again.
  EXPECT_EQ(alertCount(SessionCloudStorage::kAlertModified), 1);
}

TEST_F(SessionCloudStorageTest, NoSaveWhileAnAlertIsUp) {
  writeDoc("A", "a", 10);
  start();
  m().currentSession()->setBpm(111);
  cloud().icloud_currentdocument()->setDocumentState(SessionDocument::State::InConflict);
  cloud().icloud_save();
  advance(0.2);
  // 120 is the tempo the file was written with, so the save of 111 did not reach it.
  EXPECT_FLOAT_EQ(Session::unarchiveFile(docs() + "/A.trv")->bpm(), 120);
  m().alertView_clickedButtonAtIndex(1);  // "Latest": the file as it is
  advance(0.5);
  // "Latest" throws away the unsaved 111. Once the alert is answered, saving works again, as 112
  // shows below.
  EXPECT_FLOAT_EQ(m().currentSession()->bpm(), 120);
  m().currentSession()->setBpm(112);
  cloud().icloud_save();
  advance(0.2);
  EXPECT_FLOAT_EQ(Session::unarchiveFile(docs() + "/A.trv")->bpm(), 112);
}

TEST_F(SessionCloudStorageTest, NewLoadLockDelete) {
  writeDoc("OLD", "old", 100);
  start();
  m().newSession("my tune");
  advance(0.5);
  EXPECT_TRUE(fs::exists(docs() + "/MY TUNE.trv"));
  EXPECT_EQ(m().currentSession()->name(), "MY TUNE");
  EXPECT_EQ(cloud().icloud_currentdocument()->fileURL(), docs() + "/MY TUNE.trv");
  m().newSession("my tune");  // a second one with the same name does not overwrite the first
  advance(0.5);
  EXPECT_TRUE(fs::exists(docs() + "/MY TUNE 2.trv"));

  advance(1.1);  // the poll lists the new documents
  ASSERT_EQ(cloud().icloud_sessionsurls().size(), 3u);
  // Looked up by name after the poll: the list is newest first, so each new document pushes the
  // old one further down.
  const int oldIndex = cloud().icloud_getsessionindexwithname("OLD");
  ASSERT_GE(oldIndex, 0);
  m().loadSavedSession(oldIndex);
  advance(0.5);
  EXPECT_EQ(m().currentSession()->name(), "old");
  EXPECT_EQ(m().currentSessionIndex(), oldIndex);
  EXPECT_EQ(tarvo::UserDefaults::standard().integerForKey(EngineSettingsKeys::kIcloudCurrentSessionIndex),
            oldIndex);

  m().lockSession(oldIndex);
  advance(0.2);
  // The lock has to reach the file as well as the list, or it would be lost at the next load.
  EXPECT_TRUE(Session::unarchiveFile(docs() + "/OLD.trv")->isLocked());
  EXPECT_TRUE(m().sessionIsLocked(oldIndex));

  m().deleteSessionAt(cloud().icloud_getsessionindexwithname("MY TUNE 2"));
  // The file is deleted on the global queue; without this wait the check below would race with it.
  tarvo::DispatchQueue::global().waitIdle();
  EXPECT_FALSE(fs::exists(docs() + "/MY TUNE 2.trv"));
  advance(1.1);
  // The list is read after another poll, which has noticed the missing file.
  EXPECT_EQ(cloud().icloud_sessionsurls().size(), 2u);
}

TEST_F(SessionCloudStorageTest, UnreadableDocumentEndsInTheErrorAlert) {
  fs::create_directories(docs());
  std::ofstream(docs() + "/BAD.trv") << "not a session";
  watch({EngineNotifications::kIcloudLoadingProgress, EngineNotifications::kIcloudUpdateSwitch});
  start();
  // Long enough for every load attempt and the delay after it, plus a second's margin.
  advance(SessionCloudStorage::kMaxLoadAttempts * SessionCloudStorage::kLoadRetryDelay + 1.0);
  ASSERT_EQ(alertCount(SessionCloudStorage::kAlertError), 1);
  EXPECT_EQ(presenter_.alerts.back().otherButton, "");
  // The fallback is true, so false can only come from a stored value: the storage has switched
  // itself off.
  EXPECT_FALSE(tarvo::UserDefaults::standard().boolForKey(EngineSettingsKeys::kIcloud, true));
  // Giving up must leave the unreadable document where it is, because it may be the user's only
  // copy.
  EXPECT_TRUE(fs::exists(docs() + "/BAD.trv"));
  EXPECT_TRUE(cloud().icloud_sessionsurls().empty());
  EXPECT_FALSE(m().currentSession());
  EXPECT_GE(postCount(EngineNotifications::kIcloudUpdateSwitch), 1);
  // the storage stays off: no further polls, no further alerts
  advance(5.0);
  EXPECT_EQ(presenter_.alerts.size(), 1u);
  m().alertView_clickedButtonAtIndex(0);
  EXPECT_EQ(cloud().icloud_currentalerttype(), 0);
}

TEST_F(SessionCloudStorageTest, PreloadsDocumentsNotYetSeen) {
  writeDoc("A", "a", 10);
  writeDoc("B", "b", 20);
  writeDoc("C", "c", 30);
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kPreloadedDocuments,
                                            tarvo::Value(tarvo::Value::ArrayType{"C"}));
  watch({EngineNotifications::kPopupSongloadIcloudPreloading});
  start();
  // A is current (index 0), C was seen before: only B is preloaded.
  ASSERT_EQ(postCount(EngineNotifications::kPopupSongloadIcloudPreloading), 2);
  EXPECT_EQ(posted_[0].object["songindex"].asInt(), 1);
  EXPECT_TRUE(posted_[0].object["preloading"].asBool());
  // The fallback is true, so a missing "preloading" entry fails the check instead of passing as
  // false.
  EXPECT_FALSE(posted_[1].object["preloading"].asBool(true));
  auto list = tarvo::UserDefaults::standard().arrayForKey(EngineSettingsKeys::kPreloadedDocuments);
  // B is added after the C that was there. A is opened normally and does not enter the list.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].asString(), "B");
  EXPECT_TRUE(cloud().icloud_sessionspreloading().empty());
}

TEST_F(SessionCloudStorageTest, DocumentPathsAreSanitised) {
  // Each slash becomes a dash and the leading dots of "../x" are dropped, so a song name cannot
  // lead to a path outside the documents folder.
  EXPECT_EQ(SessionCloudStorage::documentPath("A/B"), docs() + "/A-B.trv");
  EXPECT_EQ(SessionCloudStorage::documentPath("../x"), docs() + "/-x.trv");
  EXPECT_EQ(SessionCloudStorage::documentPath(""), docs() + "/UNTITLED SONG.trv");
}

}  // namespace
}  // namespace sessiontest
