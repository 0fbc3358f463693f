// Edits whose save never reached their song file come back at the next start
// as a new song, with an alert: a save killed before its rename (its hidden
// temporary left in the songs folder), and a song the quit by a signal kept in
// a rescue folder because the disk was full.
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include "app/failures/FailuresFixture.h"
#include "platform/foundation/AtomicFile.h"
#include "stage/song/MSong.h"
#include "stage/song/SongRecovery.h"

namespace {

struct UnsavedSongRecoveryTest : FailuresTest {
  void TearDown() override {
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    FailuresTest::TearDown();
  }
  // The app ends as a kill would end it: no save, its alerts gone with it.
  void quit() {
    app.reset();
    tarvo::AlertView::resetForTests();
  }
  // A new song with one ball, saved by going home: its file name.
  std::string newSong() {
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(0.5);
    const std::string name = MSongManager::instance().currentsongfilename();
    UIController::instance().stage->physic_shape_type = 0;
    tap({512, 300});
    goHome();
    advance(0.5);
    MSongManager::instance().waitforwrites();
    return name;
  }
  std::set<std::string> songFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(songsDir())) names.insert(e.path().filename().string());
    return names;
  }
  static size_t objectsIn(const std::string& path) {
    auto song = MSongManager::readsong(path);
    return song ? song->mobjects.size() : size_t(-1);
  }
  static void setModified(const std::string& path, time_t when) {
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
  }
  static time_t modified(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtime;
  }
};

TEST_F(UnsavedSongRecoveryTest, AKilledSavesTemporaryComesBackAsANewSongAndTheOthersGo) {
  launch();
  const std::string edited = newSong();
  const std::string other = newSong();
  // The edited song gets a second ball, and every save of it is killed
  // before its rename: going home, then the quit.
  tapTile(edited);
  UIController::instance().stage->physic_shape_type = 0;
  tap({400, 300});
  tarvo::AtomicFile::setBeforeRenameHookForTests(
      [](const std::string& temp) { return temp.find("/.data/tarvo/") == std::string::npos; });
  goHome();
  advance(0.5);
  const size_t editedObjects = UIController::instance().stage->objects().size();
  quit();
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  std::vector<std::string> killed;
  for (const std::string& n : songFiles())
    if (n.rfind("." + edited + ".", 0) == 0) killed.push_back(n);
  ASSERT_GE(killed.size(), 1u) << "the killed saves left their temporaries";
  for (const std::string& n : killed)
    setModified(songsDir() + "/" + n, modified(MSongManager::getFilePath(edited)) + 5);
  setModified(songsDir() + "/" + killed.front(), modified(MSongManager::getFilePath(edited)) + 10);

  // The other song: a whole temporary older than it, and a newer one that is no song.
  const std::string otherPath = MSongManager::getFilePath(other);
  const std::string older = songsDir() + "/." + other + ".tarvo-tmp-0ld3r1";
  fs::copy_file(otherPath, older);
  setModified(older, modified(otherPath) - 60);
  const std::string broken = songsDir() + "/." + other + ".tarvo-tmp-Br0k3n";
  writeBytes(broken, bytesOf(otherPath).substr(0, 100));
  setModified(broken, modified(otherPath) + 60);
  // A new song whose first save was killed: a temporary without its song.
  const std::string orphan = songsDir() + "/.20200101000000.tarvo-tmp-N3wOne";
  fs::copy_file(otherPath, orphan);
  // Hidden files that are no temporary of the app's are left alone, whatever
  // they hold: a copy of a song, newer than it, is the user's.
  fs::copy_file(otherPath, songsDir() + "/." + other + ".backup");
  setModified(songsDir() + "/." + other + ".backup", modified(otherPath) + 60);
  fs::copy_file(otherPath, songsDir() + "/.20200101000001.N3wOne");
  writeBytes(songsDir() + "/.theirs", "their file");
  writeBytes(songsDir() + "/." + other + ".toolongname", bytesOf(otherPath));
  writeBytes(songsDir() + "/." + other + ".Br0k3n", bytesOf(otherPath).substr(0, 100));
  writeBytes(songsDir() + "/.notes.backup", "my notes");
  const std::string editedBytes = bytesOf(MSongManager::getFilePath(edited));
  const std::string otherBytes = bytesOf(otherPath);
  const std::set<std::string> before = songFiles();

  launch();
  expectAlertOnMount("last edits are back as a new song");
  snapshotAlert("failures_song_recovered");
  closeAlert();
  EXPECT_EQ(alert(), nullptr) << "one alert";

  const std::set<std::string> after = songFiles();
  std::vector<std::string> added, removed;
  for (const std::string& n : after)
    if (!before.count(n)) added.push_back(n);
  for (const std::string& n : before)
    if (!after.count(n)) removed.push_back(n);
  std::vector<std::string> expectedRemoved = killed;
  for (const std::string& p : {older, broken, orphan})
    expectedRemoved.push_back(fs::path(p).filename().string());
  std::sort(expectedRemoved.begin(), expectedRemoved.end());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, expectedRemoved) << "every temporary of the app's goes";
  ASSERT_EQ(added.size(), 2u) << "the edits and the orphan, each a new song";
  std::multiset<size_t> objects;
  for (const std::string& n : added) {
    EXPECT_EQ(n.find('.'), std::string::npos) << n;
    objects.insert(objectsIn(MSongManager::getFilePath(n)));
  }
  const size_t otherObjects = objectsIn(otherPath);
  EXPECT_EQ(objects, (std::multiset<size_t>{otherObjects, editedObjects}))
      << "the edited song's last ball came back";
  EXPECT_EQ(objectsIn(MSongManager::getFilePath(edited)), editedObjects - 1);
  EXPECT_EQ(bytesOf(MSongManager::getFilePath(edited)), editedBytes) << "the songs themselves are untouched";
  EXPECT_EQ(bytesOf(otherPath), otherBytes);
  EXPECT_EQ(bytesOf(songsDir() + "/.theirs"), "their file");
  EXPECT_EQ(bytesOf(songsDir() + "/.notes.backup"), "my notes");
  EXPECT_EQ(bytesOf(songsDir() + "/." + other + ".Br0k3n"), bytesOf(otherPath).substr(0, 100));
  EXPECT_EQ(bytesOf(songsDir() + "/." + other + ".backup"), otherBytes);
  EXPECT_EQ(bytesOf(songsDir() + "/.20200101000001.N3wOne"), otherBytes);
  std::set<std::string> tiles;
  for (HomeSongView* t : vc().homeview()->tiles()) tiles.insert(t->filename());
  for (const std::string& n : added) EXPECT_TRUE(tiles.count(n)) << "the home page shows " << n;

  // Said once: the next start finds nothing to bring back.
  quit();
  launch();
  EXPECT_EQ(alert(), nullptr);
  EXPECT_EQ(songFiles(), after);
}

// The system's temporary folder ($TMPDIR) and the runtime folder
// ($XDG_RUNTIME_DIR, unset when "") as a test sets them, restored after.
struct ScopedVariable {
  const char* name;
  std::optional<std::string> was;
  ScopedVariable(const char* variable, const std::string& value) : name(variable) {
    if (const char* v = std::getenv(name)) was = v;
    set(value);
  }
  void set(const std::string& value) const {
    if (value.empty())
      ::unsetenv(name);
    else
      ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (was)
      ::setenv(name, was->c_str(), 1);
    else
      ::unsetenv(name);
  }
};

// A quit asked by a signal while the disk is full: the song goes to the first
// rescue folder with room (the data folder's, the settings folder's, a
// private one of this home's made in the system's temporary folder, never in
// the runtime folder that a logout removes, and found again without anything
// written into the home), the terminal says where or that the edits are lost,
// and the next start brings a kept song back.
TEST_F(UnsavedSongRecoveryTest, AQuitBySignalKeepsAnUnsavableSongWhereThereIsRoom) {
  const std::string systemTemporary = (home / "systemtmp").string(),
                    runtimeFolder = (home / "runtime").string();
  const ScopedVariable tmpdir("TMPDIR", systemTemporary);
  const ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeFolder);
  // No rate prompt over the alerts of these many starts.
  tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 100);
  fs::create_directories(systemTemporary);
  fs::create_directories(runtimeFolder);
  fs::permissions(runtimeFolder, fs::perms::owner_all);
  struct Case {
    const char* name;
    int full;  // how many of the rescue folders are full too, in their order
    bool songsFolderFull;
    bool nothingWrittenInTheHome;  // a folder where earlier versions kept the private folder's name
  };
  const Case cases[] = {
      {"room again by the quit", 0, false, false},
      {"room in the data folder", 0, true, false},
      {"room in the settings folder", 1, true, false},
      {"room in a private temporary folder", 2, true, false},
      {"room in a private temporary folder, with nothing written in the home", 2, true, true},
      {"no room anywhere", 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string inTheWay = tarvo::AppPaths::config() + "/" + SongRecovery::kPrivateFolderLink;
    if (c.nothingWrittenInTheHome) fs::create_directories(inTheWay);
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(0.5);
    const std::string name = MSongManager::instance().currentsongfilename();
    const std::string rescuedName = SongRecovery::kRescuedSongPrefix + name;
    const std::vector<std::string> fixedFolders = {
        tarvo::AppPaths::dataFolder() + "/" + SongRecovery::kRescueFolder,
        tarvo::AppPaths::config() + "/" + SongRecovery::kRescueFolder};
    std::vector<std::string> full = {"/.data/tarvo/"};
    for (int i = 0; i < c.full; ++i)
      full.push_back(i < 2 ? fixedFolders[size_t(i)] + "/" : systemTemporary + "/");
    // No room anywhere: the private folders of every other place (/var/tmp, /tmp) refuse it too.
    if (c.full == 3) full.push_back(std::string("/") + SongRecovery::kRescueFolder + "-");
    tarvo::AtomicFile::setBeforeRenameHookForTests([full](const std::string& temp) {
      for (const std::string& f : full)
        if (temp.find(f) != std::string::npos) {
          errno = ENOSPC;
          return false;
        }
      return true;
    });
    UIController::instance().stage->physic_shape_type = 0;
    tap({512, 300});
    const size_t objects = UIController::instance().stage->objects().size();
    goHome();
    advance(0.5);
    closeAlert();
    ASSERT_EQ(UIController::instance().currentpage, 1) << "the failed save keeps the stage";
    if (!c.songsFolderFull) tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    // The settings folder's entries but its rescue folder, which a rescue tries first.
    const auto configEntries = [] {
      std::set<std::string> all;
      for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::config()))
        if (e.path().filename() != SongRecovery::kRescueFolder) all.insert(e.path().string());
      return all;
    };

    ::testing::internal::CaptureStderr();
    app.assembly->terminate();
    const std::set<std::string> config = configEntries();
    const bool kept = app.assembly->keepSongAfterSignal();
    const std::string said = ::testing::internal::GetCapturedStderr();
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    quit();

    const std::vector<std::string> folders = SongRecovery::rescueFolders();
    std::string rescued;
    if (c.songsFolderFull && c.full < 2) rescued = fixedFolders[size_t(c.full)] + "/" + rescuedName;
    if (c.songsFolderFull && c.full == 2) {
      ASSERT_EQ(folders.size(), 3u);
      EXPECT_EQ(folders[2].rfind(systemTemporary + "/" + SongRecovery::kRescueFolder + "-", 0), 0u)
          << folders[2];
      struct stat st {};
      ASSERT_EQ(lstat(folders[2].c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0 && st.st_uid == geteuid()) << "private";
      rescued = folders[2] + "/" + rescuedName;
    }
    EXPECT_TRUE(fs::is_empty(runtimeFolder)) << "a logout removes the runtime folder";
    if (c.full == 3) {
      EXPECT_EQ(folders.size(), 2u) << "the private folders the rescue tried in vain are gone";
    }
    EXPECT_EQ(kept, !c.songsFolderFull) << "the process ends with status 1 when the save failed";
    if (!c.songsFolderFull) {
      EXPECT_EQ(objectsIn(MSongManager::getFilePath(name)), objects) << "the quit's save wrote the song";
      EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
    } else if (!rescued.empty()) {
      EXPECT_NE(said.find("It was kept in " + rescued), std::string::npos) << said;
      EXPECT_EQ(objectsIn(rescued), objects);
    } else {
      EXPECT_NE(said.find("its edits could not be kept"), std::string::npos) << said;
    }
    if (c.full >= 2) {
      EXPECT_EQ(configEntries(), config) << "a rescue outside the home writes nothing in it";
    }
    for (const std::string& f : folders) {
      if (f + "/" + rescuedName != rescued) {
        EXPECT_FALSE(fs::exists(f + "/" + rescuedName)) << f;
      }
    }

    // The next start brings the kept song back as a new one, and says where it was.
    const std::set<std::string> before = songFiles();
    launch();
    if (!rescued.empty()) {
      expectAlertOnMount("kept it in:\n" + rescued);
      if (c.full == 0) snapshotAlert("failures_song_rescued");
      closeAlert();
      EXPECT_FALSE(fs::exists(rescued));
      std::vector<std::string> added;
      for (const std::string& n : songFiles())
        if (!before.count(n)) added.push_back(n);
      ASSERT_EQ(added.size(), 1u);
      EXPECT_EQ(objectsIn(MSongManager::getFilePath(added.front())), objects);
    } else {
      EXPECT_EQ(alert(), nullptr);
      EXPECT_EQ(songFiles(), before);
    }
    quit();
    EXPECT_EQ(SongRecovery::rescueFolders().size(), 2u) << "a private temporary folder emptied is gone";
    EXPECT_TRUE(fs::is_empty(systemTemporary));
    fs::remove_all(inTheWay);
  }
}

// A song rescued in one home comes back in that home only, though the
// private folder lies in a system's temporary folder that two homes share;
// and a folder another user of the machine makes there under a name of this
// home's is never taken.
TEST_F(UnsavedSongRecoveryTest, ARescuedSongComesBackInItsOwnHomeOnly) {
  const std::string shared = (home / "systemtmp").string();
  const ScopedVariable systemTemporary("TMPDIR", shared);
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const std::string homeA = home.string(), homeB = (home / "otherhome").string();
  const auto useHome = [](const std::string& h) {
    ::setenv("TARVO_HOME", h.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
    tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 100);
  };
  // A quit by a signal in home A with its own folders full: where the song was kept.
  const auto rescueInA = [&]() -> std::string {
    useHome(homeA);
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(0.5);
    const std::string name = MSongManager::instance().currentsongfilename();
    tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string& temp) {
      const bool full = temp.find("/.data/tarvo/") != std::string::npos ||
                        temp.find(std::string("/") + SongRecovery::kRescueFolder + "/") != std::string::npos;
      if (full) errno = ENOSPC;
      return !full;
    });
    UIController::instance().stage->physic_shape_type = 0;
    tap({512, 300});
    goHome();
    advance(0.5);
    closeAlert();
    ::testing::internal::CaptureStderr();
    app.assembly->terminate();
    EXPECT_FALSE(app.assembly->keepSongAfterSignal());
    const std::string said = ::testing::internal::GetCapturedStderr();
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    quit();
    const std::vector<std::string> folders = SongRecovery::rescueFolders();
    EXPECT_EQ(folders.size(), 3u) << said;
    const std::string rescued =
        folders.size() == 3 ? folders[2] + "/" + SongRecovery::kRescuedSongPrefix + name : "";
    EXPECT_TRUE(fs::exists(rescued)) << said;
    return rescued;
  };
  const auto startInB = [&] {
    fs::create_directories(homeB);
    useHome(homeB);
    launch();
    for (tarvo::AlertView* a = alert(); a; a = alert()) {
      EXPECT_EQ(a->message().find("kept it in"), std::string::npos) << a->message();
      closeAlert();
    }
    quit();
  };
  const auto startInA = [&](const std::string& rescued) {
    useHome(homeA);
    launch();
    expectAlertOnMount("kept it in:\n" + rescued);
    closeAlert();
    quit();
    EXPECT_FALSE(fs::exists(rescued));
  };

  const std::string first = rescueInA();
  ASSERT_FALSE(first.empty());
  startInB();
  EXPECT_TRUE(fs::exists(first)) << "left for its own home";
  startInA(first);

  // Another user makes a folder under a name of home A's private folders,
  // with a rescued song in it (as root: theirs; else a link to the shared folder).
  const std::string folderName = fs::path(first).parent_path().filename().string();
  const std::string planted = shared + "/" + folderName.substr(0, folderName.size() - 6) + "Th31rs";
  if (geteuid() == 0) {
    fs::create_directories(planted);
    fs::permissions(planted, fs::perms::owner_all);
    fs::copy_file(songsDir() + "/0000", planted + "/" + SongRecovery::kRescuedSongPrefix + "20260101000000");
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    ASSERT_EQ(
        chown((planted + "/" + SongRecovery::kRescuedSongPrefix + "20260101000000").c_str(), 65534, 65534),
        0);
  } else {
    fs::create_directory_symlink(shared, planted);
  }
  const std::string second = rescueInA();
  ASSERT_FALSE(second.empty());
  EXPECT_NE(fs::path(second).parent_path().string(), planted);
  startInA(second);
  EXPECT_TRUE(fs::exists(planted)) << "another user's folder stays";
}

}  // namespace
