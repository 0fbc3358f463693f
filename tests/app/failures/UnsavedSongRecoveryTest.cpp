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

  // The other song: a whole temporary older than it (an earlier version's
  // name), and a newer one of this version's that is no song.
  const std::string otherPath = MSongManager::getFilePath(other);
  const std::string older = songsDir() + "/." + other + ".0ld3r1";
  fs::copy_file(otherPath, older);
  setModified(older, modified(otherPath) - 60);
  const std::string broken = songsDir() + "/." + other + ".tarvo-tmp-Br0k3n";
  writeBytes(broken, bytesOf(otherPath).substr(0, 100));
  setModified(broken, modified(otherPath) + 60);
  // A new song whose first save was killed: a temporary without its song.
  const std::string orphan = songsDir() + "/.20200101000000.N3wOne";
  fs::copy_file(otherPath, orphan);
  // Hidden files that are no temporary of the app's are left alone.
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
  EXPECT_EQ(bytesOf(songsDir() + "/." + other + ".Br0k3n"), bytesOf(otherPath).substr(0, 100))
      << "an earlier version's name that is no whole song may be the user's";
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
// private one of this user's: in the runtime folder when there is one, else
// made in the system's temporary folder), the terminal says where or that the
// edits are lost, and the next start brings a kept song back.
TEST_F(UnsavedSongRecoveryTest, AQuitBySignalKeepsAnUnsavableSongWhereThereIsRoom) {
  const ScopedVariable systemTemporary("TMPDIR", (home / "systemtmp").string());
  const std::string runtimeFolder = (home / "runtime").string();
  const ScopedVariable runtime("XDG_RUNTIME_DIR", "");
  // No rate prompt over the alerts of these many starts.
  tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 100);
  fs::create_directories(home / "systemtmp");
  fs::create_directories(runtimeFolder);
  fs::permissions(runtimeFolder, fs::perms::owner_all);
  struct Case {
    const char* name;
    int full;  // how many of the rescue folders are full too, in their order
    bool songsFolderFull;
    bool withRuntimeFolder;
  };
  const Case cases[] = {
      {"room again by the quit", 0, false, false},
      {"room in the data folder", 0, true, false},
      {"room in the settings folder", 1, true, false},
      {"room in a private temporary folder", 2, true, false},
      {"room in the runtime folder", 2, true, true},
      {"no room anywhere", 3, true, false},
      {"no room anywhere, with a runtime folder", 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runtime.set(c.withRuntimeFolder ? runtimeFolder : "");
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(0.5);
    const std::string name = MSongManager::instance().currentsongfilename();
    const std::vector<std::string> fixedFolders = {tarvo::AppPaths::dataFolder() + "/rescued",
                                                   tarvo::AppPaths::config() + "/rescued"};
    std::vector<std::string> full = {"/.data/tarvo/"};
    for (int i = 0; i < c.full; ++i) full.push_back(i < 2 ? fixedFolders[size_t(i)] + "/" : "/tarvo-rescued-");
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

    ::testing::internal::CaptureStderr();
    app.assembly->terminate();
    const bool kept = app.assembly->keepSongAfterSignal();
    const std::string said = ::testing::internal::GetCapturedStderr();
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    quit();

    // The private folder is known once it was made.
    const std::vector<std::string> folders = SongRecovery::rescueFolders();
    std::string rescued;
    if (c.songsFolderFull && c.full < 2) rescued = fixedFolders[size_t(c.full)] + "/" + name;
    if (c.songsFolderFull && c.full == 2) {
      ASSERT_EQ(folders.size(), 3u);
      const std::string within = c.withRuntimeFolder ? runtimeFolder : (home / "systemtmp").string();
      EXPECT_EQ(folders[2].rfind(within + "/tarvo-rescued-", 0), 0u) << folders[2];
      struct stat st {};
      ASSERT_EQ(lstat(folders[2].c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0 && st.st_uid == geteuid()) << "private";
      rescued = folders[2] + "/" + name;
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
    for (const std::string& f : folders) {
      if (f + "/" + name != rescued) {
        EXPECT_FALSE(fs::exists(f + "/" + name)) << f;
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
    EXPECT_EQ(SongRecovery::rescueFolders().size(), c.withRuntimeFolder ? 3u : 2u)
        << "a private temporary folder emptied is gone, and its name with it";
  }
}

// A song rescued in one home comes back in that home only, wherever the
// private folder is (the runtime folder, or one made in a system's temporary
// folder that two homes share); and the names another user of the machine
// can make first in the shared temporary folder leave the rescue a place.
TEST_F(UnsavedSongRecoveryTest, ARescuedSongComesBackInItsOwnHomeOnly) {
  const std::string shared = (home / "systemtmp").string(), runtimeFolder = (home / "runtime").string();
  const ScopedVariable systemTemporary("TMPDIR", shared);
  const ScopedVariable runtime("XDG_RUNTIME_DIR", "");
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directories(runtimeFolder);
  fs::permissions(runtimeFolder, fs::perms::owner_all);
  // What another user could have made first: the name a rescue used to take.
  const std::string taken = shared + "/tarvo-rescued-" + std::to_string(geteuid());
  fs::create_directories(taken);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
  } else {
    fs::remove(taken);
    fs::create_directory_symlink(shared, taken);  // a link another user could plant there
  }
  const std::string homeA = home.string(), homeB = (home / "otherhome").string();
  const auto useHome = [](const std::string& h) {
    ::setenv("TARVO_HOME", h.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
    tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 100);
  };
  for (const bool withRuntimeFolder : {false, true}) {
    SCOPED_TRACE(withRuntimeFolder ? "in the runtime folder" : "in a private temporary folder");
    runtime.set(withRuntimeFolder ? runtimeFolder : "");
    useHome(homeA);
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(0.5);
    const std::string name = MSongManager::instance().currentsongfilename();
    const std::string dataRescue = tarvo::AppPaths::dataFolder() + "/rescued/",
                      configRescue = tarvo::AppPaths::config() + "/rescued/";
    tarvo::AtomicFile::setBeforeRenameHookForTests([=](const std::string& temp) {
      const bool full = temp.find("/.data/tarvo/") != std::string::npos ||
                        temp.find(dataRescue) != std::string::npos || temp.find(configRescue) != std::string::npos;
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
    ASSERT_EQ(folders.size(), 3u) << said;
    const std::string rescued = folders[2] + "/" + name;
    ASSERT_TRUE(fs::exists(rescued)) << said;
    EXPECT_NE(folders[2], taken);

    // Another home, on the same temporary and runtime folders: nothing of A's comes back.
    fs::create_directories(homeB);
    useHome(homeB);
    launch();
    for (tarvo::AlertView* a = alert(); a; a = alert()) {
      EXPECT_EQ(a->message().find("kept it in"), std::string::npos) << a->message();
      closeAlert();
    }
    quit();
    EXPECT_TRUE(fs::exists(rescued)) << "left for its own home";

    useHome(homeA);
    launch();
    expectAlertOnMount("kept it in:\n" + rescued);
    closeAlert();
    quit();
    EXPECT_FALSE(fs::exists(rescued));
  }
  struct stat st {};
  EXPECT_EQ(lstat(taken.c_str(), &st), 0) << "another user's folder stays";
}

}  // namespace
