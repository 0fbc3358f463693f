// The song manager: new songs, names and numbers, autosave on a hand-driven
// clock, failed writes that keep the old file and are retried, a process
// killed in the middle of saves, locks, refused files that are never
// overwritten, songs that open with parts left out (locked, never written),
// screenshots and deletion.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/home/HomeView.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/VerboseLog.h"
#include "platform/ui/Image.h"
#include "stage/PartlyReadableSongs.h"
#include "stage/SongFixture.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"
#include "stage/render/StageRenderer.h"

namespace songtest {
namespace {

namespace fs = std::filesystem;

class SongManagerTest : public SongTest {
 protected:
  int writes = 0;
  void SetUp() override {
    SongTest::SetUp();
    // Song writes only (the settings file is written through the same path).
    tarvo::AtomicFile::setBeforeRenameHookForTests([this](const std::string& temp) {
      if (temp.find("/.data/tarvo/") != std::string::npos) ++writes;
      return true;
    });
  }
  void TearDown() override {
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    SongTest::TearDown();
  }
  void advance(double seconds) {
    // Whole seconds, so that every timer due fires in order; the writes the
    // timers queued then end and report.
    for (double t = 0; t < seconds; t += 0.5) tarvo::RunLoop::main().advance(0.5);
    songs().waitforwrites();
  }
  static std::string path(const std::string& name) { return MSongManager::getFilePath(name); }
  // What the damage table's songs are made of: a filled stage, saved and read
  // back; `s` is that stage. Its whole form is written as "whole".
  std::shared_ptr<MSong> savedPartSong(MStage& s) {
    partsongs::partsongfill(s);
    if (!songs().song_save(&s)) return nullptr;
    songs().waitforwrites();
    auto good = MSongManager::readsong(path(songs().currentsongfilename()));
    if (good) writeBytes(path("whole"), partsongs::damaged(*good, {"nothing", 0, [](MSong&) {}}));
    return good;
  }
};

struct TutorialOn : TutorialServices {
  bool active() const override { return true; }
};

TEST_F(SongManagerTest, ANewSongHasTheStartingBeatBothEffectsAndAFloor) {
  tarvo::UserDefaults::standard().setInteger(StageSettingsKeys::kSongNumberInc, 25);
  auto s = newSongStage();
  ASSERT_EQ(s->objects().size(), 1u);
  auto* floor = dynamic_cast<MObjectLine*>(s->objects()[0].get());
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->from.y, 1300);
  EXPECT_EQ(floor->to.x, 2060);
  EXPECT_EQ(floor->type, 1);
  auto session = SessionManager::instance().currentSession();
  for (int st = 0; st < 16; ++st) {
    EXPECT_EQ(session->getStepEvent(st, 0, 0), st == 0 || st == 8) << st;
    EXPECT_EQ(session->getStepEvent(st, 0, 1), st == 4 || st == 12) << st;
    EXPECT_EQ(session->getStepEvent(st, 0, 2), st % 2 == 0) << st;
  }
  EXPECT_EQ(session->getEffectFX(0), 3);
  EXPECT_EQ(session->getEffectFX(1), 3);
  EXPECT_TRUE(songs().currentsongfilename().empty());

  songs().setTimeSourceForTests([] { return std::time_t(1700000000); });
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  EXPECT_EQ(songs().getsongname(), "#26");
  EXPECT_EQ(songs().currentsongfilename().size(), 14u);
  EXPECT_EQ(tarvo::UserDefaults::standard().objectForKey(StageSettingsKeys::kSongNumberInc).asInt(), 26);
  EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(songs().currentsongfilename()));

  TutorialOn tutorial;
  MStage::setTutorialServices(&tutorial);
  auto t = makeStage(0);
  songs().song_new(*t);
  EXPECT_TRUE(t->objects().empty());
  MStage::setTutorialServices(&this->tutorial);
}

TEST_F(SongManagerTest, TwoSongsMadeInTheSameSecondGetTwoFiles) {
  songs().setTimeSourceForTests([] { return std::time_t(1700000000); });
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string first = songs().currentsongfilename();
  songs().song_new(*s);
  ball(*s, 0, 0, 100, 100);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  EXPECT_NE(songs().currentsongfilename(), first);
  EXPECT_TRUE(fs::exists(path(first)));
  EXPECT_EQ(MSongManager::readsong(path(first))->mobjects.size(), 1u);
  EXPECT_EQ(MSongManager::readsong(path(songs().currentsongfilename()))->mobjects.size(), 2u);
}

TEST_F(SongManagerTest, AutosaveWritesAnEditWithinTenSecondsAndNothingWithoutOne) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  writes = 0;
  songs().song_autosave_start();
  songs().song_autosave_start();  // one timer, never two
  advance(60);
  EXPECT_EQ(writes, 0);
  ball(*s, 1, 0, 300, 300);
  songs().saveneeded();
  advance(10);
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(songs().issaveneeded());
  EXPECT_EQ(MSongManager::readsong(path(name))->mobjects.size(), 2u);
  advance(60);
  EXPECT_EQ(writes, 1);
  songs().song_autosave_stop();
  songs().saveneeded();
  advance(30);
  EXPECT_EQ(writes, 1);
}

TEST_F(SongManagerTest, AFailedWriteKeepsTheOldFileAndIsRetried) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  const std::vector<uint8_t> old = readBytes(path(name));
  int failures = 0;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongSaveFailed, [&](const tarvo::Notification&) { ++failures; });
  songs().song_autosave_start();

  // Disk full: the write of the temporary fails.
  ball(*s, 1, 0, 300, 300);
  songs().saveneeded();
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &tiny);
  advance(10);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(songs().issaveneeded());
  EXPECT_TRUE(readBytes(path(name)) == old);

  // A crash before the rename: the destination is untouched.
  tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string&) { return false; });
  advance(10);
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  EXPECT_EQ(failures, 2);
  EXPECT_TRUE(readBytes(path(name)) == old);
  EXPECT_TRUE(songs().issaveneeded());

  // A read-only folder (only meaningful when not running as root).
  if (geteuid() != 0) {
    chmod(MSongManager::songsfolder().c_str(), 0500);
    advance(10);
    chmod(MSongManager::songsfolder().c_str(), 0700);
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(readBytes(path(name)) == old);
  }

  // The next pass writes it.
  advance(10);
  EXPECT_FALSE(songs().issaveneeded());
  EXPECT_EQ(MSongManager::readsong(path(name))->mobjects.size(), 2u);
  // No temporary is listed as a song.
  for (const std::string& f : HomeView::listsongfiles()) EXPECT_TRUE(MSongManager::readsong(path(f))) << f;
}

TEST_F(SongManagerTest, ALargeSongsAutosaveIsWrittenOffTheMainThreadAndAFailureIsRetried) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  const std::vector<uint8_t> old = readBytes(path(name));
  int failures = 0;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongSaveFailed, [&](const tarvo::Notification&) { ++failures; });
  songs().song_autosave_start();

  // A crash before the rename, on the writer thread: old file kept, save still needed.
  ball(*s, 1, 0, 300, 300);
  songs().saveneeded();
  tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string&) { return false; });
  advance(10);
  songs().waitforwrites();
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(songs().issaveneeded());
  EXPECT_FALSE(songs().saving());
  EXPECT_TRUE(readBytes(path(name)) == old);

  // The next pass writes it.
  advance(10);
  songs().waitforwrites();
  EXPECT_FALSE(songs().issaveneeded());
  EXPECT_EQ(MSongManager::readsong(path(name))->mobjects.size(), 2u);

  // A save asked for while an autosave is being written waits for it and then writes.
  ball(*s, 2, 0, 400, 300);
  songs().saveneeded();
  advance(10);
  EXPECT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  EXPECT_EQ(MSongManager::readsong(path(name))->mobjects.size(), 3u);
  songs().song_autosave_stop();
}

TEST_F(SongManagerTest, TheFirstSaveOfANewSongThatFailsSetsNoPerFileDefault) {
  auto s = newSongStage();
  tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string&) { return false; });
  EXPECT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  EXPECT_TRUE(songs().issaveneeded());
  const std::string name = songs().currentsongfilename();
  EXPECT_TRUE(tarvo::UserDefaults::standard().objectForKey(name).isNull());
  EXPECT_FALSE(fs::exists(path(name)));
  EXPECT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(name));
}

TEST_F(SongManagerTest, AProcessKilledDuringSavesLeavesACompleteFileAndNoTemporarySong) {
  auto s = newSongStage();
  fillStage(*s);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  const size_t oldCount = s->objects().size();
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  // Saves are written by the writer thread: a child left alone writes its three saves.
  fflush(nullptr);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    songs().abandonWriterAfterForkForTests();
    for (int i = 0; i < 3; ++i) {
      ball(*s, 0, 1, 100 + i, 100);
      songs().song_save(s.get());
    }
    songs().waitforwrites();
    _exit(songs().issaveneeded() ? 1 : 0);
  }
  int written = -1;
  waitpid(writer, &written, 0);
  ASSERT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
  ASSERT_EQ(MSongManager::readsong(path(name))->mobjects.size(), oldCount + 3);
  for (int round = 0; round < 12; ++round) {
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves with one more ball each time until killed, written by the child's writer thread.
      songs().abandonWriterAfterForkForTests();
      for (int i = 0; i < 100000; ++i) {
        ball(*s, 0, 1, 100 + i % 800, 100);
        songs().song_save(s.get());
      }
      _exit(0);
    }
    usleep(static_cast<useconds_t>(2000 + round * 7000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    auto song = MSongManager::readsong(path(name));
    ASSERT_TRUE(song) << "round " << round;
    EXPECT_GE(song->mobjects.size(), oldCount);
    for (const std::string& f : HomeView::listsongfiles()) EXPECT_TRUE(MSongManager::readsong(path(f))) << f;
  }
}

TEST_F(SongManagerTest, ALockedSongIsNeverWrittenAndTheLockSurvivesARestart) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  EXPECT_FALSE(songs().songsislocked(name));
  songs().songslockedupdate(name, true);
  const std::vector<uint8_t> old = readBytes(path(name));
  writes = 0;
  EXPECT_FALSE(songs().song_save(s.get()));
  songs().song_autosave_start();
  ball(*s, 0, 0, 100, 100);
  songs().saveneeded();
  advance(30);
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(readBytes(path(name)) == old);

  MSongManager::resetForTests();
  tarvo::UserDefaults::resetForTests();
  EXPECT_TRUE(songs().songsislocked(name));
  songs().songslockedremove(name);
  EXPECT_FALSE(songs().songsislocked(name));
}

TEST_F(SongManagerTest, ARefusedFileIsNeverOverwrittenAndTheStageStays) {
  auto s = newSongStage();
  fillStage(*s);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string current = songs().currentsongfilename();
  const std::vector<uint8_t> broken = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  writeBytes(path("20200101000000"), broken);
  int refusals = 0;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongLoadFailed, [&](const tarvo::Notification&) { ++refusals; });
  const size_t count = s->objects().size();
  EXPECT_FALSE(songs().song_load(*s, "20200101000000"));
  EXPECT_FALSE(songs().song_load(*s, "missing"));
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(s->objects().size(), count);
  EXPECT_EQ(songs().currentsongfilename(), current);
  songs().song_autosave_start();
  songs().saveneeded();
  advance(30);
  EXPECT_TRUE(readBytes(path("20200101000000")) == broken);
}

// Another program replaces, removes or rewrites the open song's file: the
// next save leaves whatever is there alone and saves the stage beside it as a
// new song, which the stage goes on as; the manager's own saves (autosaves
// included) never count as such a change.
TEST_F(SongManagerTest, ASongFileChangedByAnotherProgramIsNotWrittenOverButSavedBesideIt) {
  enum class Opened { Loaded, Made };
  struct Case {
    const char* what;
    Opened opened;
    bool autosavedFirst;
    // What the other program does to the song file; nullptr: nothing.
    void (*change)(const std::string& path, const std::string& other);
  };
  auto renameOver = [](const std::string& path, const std::string& other) {
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  };
  auto remove = [](const std::string& path, const std::string&) { ASSERT_TRUE(fs::remove(path)); };
  auto rewrite = [](const std::string& path, const std::string&) {
    std::vector<uint8_t> bytes = readBytes(path);
    bytes.push_back('\n');
    writeBytes(path, bytes);  // in place: same inode
  };
  const Case cases[] = {
      {"nothing happens", Opened::Loaded, true, nullptr},
      {"renamed over once opened", Opened::Loaded, false, renameOver},
      {"removed once opened", Opened::Loaded, false, remove},
      {"rewritten in place once opened", Opened::Loaded, false, rewrite},
      {"renamed over after an autosave", Opened::Loaded, true, renameOver},
      {"removed after an autosave", Opened::Loaded, true, remove},
      {"renamed over after a new song's first save", Opened::Made, false, renameOver},
      {"removed after a new song's first save", Opened::Made, true, remove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = newSongStage();
    ASSERT_TRUE(songs().song_save(made.get()));
    songs().waitforwrites();
    const std::string name = songs().currentsongfilename();
    std::unique_ptr<MStage> loaded;
    MStage* s = made.get();
    if (c.opened == Opened::Loaded) {
      loaded = makeStage(0);
      ASSERT_TRUE(songs().song_load(*loaded, name));
      songshell.stage = s = loaded.get();
    }
    if (c.autosavedFirst) {
      ball(*s, 1, 0, 300, 300);
      songs().saveneeded();
      songs().song_autosave_start();
      advance(10);
      songs().song_autosave_stop();
      ASSERT_EQ(songs().currentsongfilename(), name);
      ASSERT_EQ(MSongManager::readsong(path(name))->mobjects.size(), s->objects().size());
    }
    // The other program's file, ready beside the song.
    const std::string other = MSongManager::songsfolder() + "/.other";
    writeBytes(other, {'t', 'h', 'e', 'i', 'r', 's'});
    std::vector<Value> told;
    auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
        StageNotifications::kSongSavedAsNew, [&](const tarvo::Notification& n) { told.push_back(n.object); });
    if (c.change) c.change(path(name), other);
    const bool existed = fs::exists(path(name));
    const std::vector<uint8_t> theirs = existed ? readBytes(path(name)) : std::vector<uint8_t>{};

    ball(*s, 3, 0, 400, 300);
    ASSERT_TRUE(songs().song_save(s));
    songs().waitforwrites();
    const std::string now = songs().currentsongfilename();
    if (!c.change) {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(now, name);
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0]["filename"].asString(), name);
      EXPECT_EQ(told[0]["newfilename"].asString(), now);
      EXPECT_NE(now, name);
      EXPECT_EQ(fs::exists(path(name)), existed);
      if (existed) {
        EXPECT_TRUE(readBytes(path(name)) == theirs) << "their file was written over";
      }
      EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(now));
      // Later saves go to the new song, with nothing more to say.
      ball(*s, 0, 0, 600, 300);
      ASSERT_TRUE(songs().song_save(s));
      songs().waitforwrites();
      EXPECT_EQ(songs().currentsongfilename(), now);
      EXPECT_EQ(told.size(), 1u);
      if (existed) {
        EXPECT_TRUE(readBytes(path(name)) == theirs);
      }
    }
    auto saved = MSongManager::readsong(path(now));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->mobjects.size(), s->objects().size());
    fs::remove(other);
    if (loaded) loaded->releaseprepare();
    made->releaseprepare();
    songshell.stage = nullptr;
  }
}

// Tile pictures are drawn at scale 2 or more, whatever the window's scale, so
// that a tile stays sharp on any window; the one file replaces a picture left
// by an older run at scale 1.
TEST_F(SongManagerTest, ScreenshotsAreJpegsAtLeastAtScaleTwoAndDeletedWithTheSong) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  std::vector<std::string> created;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kScreenshotCreated,
      [&](const tarvo::Notification& n) { created.push_back(n.object.asString()); });
  const std::string shots = tarvo::AppPaths::documents() + "/.data/screenshot/" + name;
  struct Case {
    double scale;
    int width, height;
  };
  for (const Case& c : {Case{1, 940, 706}, Case{1.25, 940, 706}, Case{2, 940, 706}, Case{2.5, 1175, 883},
                        Case{3, 1410, 1059}}) {
    songshell.scale = c.scale;
    writeBytes(shots + ".jpg", {0xFF, 0xD8});  // a picture left at scale 1
    ASSERT_TRUE(songs().song_screenshot(*s, name, false));
    EXPECT_EQ(MSongManager::screenshotpath(name), shots + "@2x.jpg");
    auto img = tarvo::Image::fromFile(shots + "@2x.jpg");
    ASSERT_TRUE(img) << c.scale;
    EXPECT_EQ(img->pixelWidth(), c.width) << c.scale;
    EXPECT_EQ(img->pixelHeight(), c.height) << c.scale;
    const auto bytes = readBytes(shots + "@2x.jpg");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_FALSE(fs::exists(shots + ".jpg")) << "no older picture is left to be shown instead";
  }
  EXPECT_EQ(created, std::vector<std::string>(5, name));
  songs().song_delete();
  EXPECT_FALSE(fs::exists(path(name)));
  EXPECT_FALSE(fs::exists(shots + ".jpg"));
  EXPECT_FALSE(fs::exists(shots + "@2x.jpg"));
}

// A tile's picture is the stage without the selection frame: taken with an
// object selected, it is the picture taken with none.
TEST_F(SongManagerTest, ATilePictureLeavesTheSelectionFrameOut) {
  // The build's pictures, corner marks included.
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  auto s = newSongStage();
  auto ball = MObjectBasic::make(s.get(), 0, 1, cpv(500, 400), 1.0f);
  s->objectsadd(ball);
  s->physic_loop_updaterender();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  ASSERT_TRUE(songs().song_screenshot(*s, name, false));
  const auto unselected = readBytes(MSongManager::screenshotpath(name));
  const auto stageunselected = StageRenderer::renderImage(*s);

  s->setselectionobject(ball);
  s->objectselectionview.updateframe();
  s->objectselectionview.updatedisplay();
  const MObjectSelection& frame = s->objectselectionview;
  const int x = static_cast<int>(frame.center.x - frame.width / 2 - 6.5),
            y = static_cast<int>(frame.center.y - frame.height / 2 - 6.5);
  ASSERT_NE(StageRenderer::renderImage(*s)->pixel(x, y), stageunselected->pixel(x, y))
      << "the stage shows the frame's corner mark";
  ASSERT_TRUE(songs().song_screenshot(*s, name, false));
  EXPECT_TRUE(readBytes(MSongManager::screenshotpath(name)) == unselected);
}

TEST_F(SongManagerTest, SetLockedRewritesOnlyTheFlag) {
  auto s = newSongStage();
  fillStage(*s);
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(4, 1));
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string p = path(songs().currentsongfilename());
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(2, 0));
  ASSERT_TRUE(songs().song_setlocked(p, true));
  auto song = MSongManager::readsong(p);
  EXPECT_TRUE(song->locked);
  EXPECT_EQ(song->defaultscale->scale(), 4);
  EXPECT_EQ(song->mobjects.size(), s->objects().size());
  EXPECT_FALSE(songs().song_setlocked(path("nothing"), true));
}

// A song opens locked when its file's flag or the list of locks says so (a
// locked demo copied in under a new name is in no list; an installed demo is
// in the list whatever its file says), as its tile shows it; the file's flag
// is read without decoding the song.
TEST_F(SongManagerTest, ASongOpensLockedWhenItsFileOrTheListSaysSo) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  struct Case {
    bool file, listed, opens;
  };
  const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("file ") + (c.file ? "locked" : "unlocked") + ", list " +
                 (c.listed ? "locked" : "-"));
    songs().songslockedupdate(name, false);
    ASSERT_TRUE(songs().song_setlocked(path(name), c.file));
    songs().songslockedupdate(name, c.listed);
    EXPECT_EQ(MSongManager::storedlocked(path(name)), std::optional<bool>(c.file));
    auto opened = makeStage(0);
    ASSERT_TRUE(songs().song_load(*opened, name));
    EXPECT_EQ(opened->locked, c.opens);
    opened->releaseprepare();
  }
  EXPECT_EQ(MSongManager::storedlocked(path("nothing")), std::nullopt);
  std::ofstream(path("text")) << "not a song";
  EXPECT_EQ(MSongManager::storedlocked(path("text")), std::nullopt);
}

// A song that opens with parts of it left out opens locked and is never
// written again: not by a save, the autosave or a lock change. The stage it
// opened as is written whole under a new name.
TEST_F(SongManagerTest, ASongThatOpensWithPartsLeftOutIsLockedAndNeverWritten) {
  auto s = newSongStage();
  const auto good = savedPartSong(*s);
  ASSERT_TRUE(good);
  ASSERT_TRUE(songs().song_load(*s, "whole"));
  EXPECT_FALSE(s->locked);
  EXPECT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();

  std::vector<Value> told;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongLoadIncomplete,
      [&](const tarvo::Notification& n) { told.push_back(n.object); });
  for (const partsongs::PartDamage& d : partsongs::partdamages()) {
    SCOPED_TRACE(d.name);
    const std::vector<uint8_t> bytes = partsongs::damaged(*good, d);
    writeBytes(path("partly"), bytes);
    told.clear();
    ASSERT_TRUE(songs().song_load(*s, "partly"));
    EXPECT_TRUE(s->locked);
    EXPECT_EQ(songs().unreadparts("partly"), d.unread);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].stringFor("filename"), "partly");
    EXPECT_EQ(told[0]["unread"].asInt(), static_cast<int64_t>(d.unread));
    writes = 0;
    EXPECT_FALSE(songs().song_save(s.get()));
    songs().song_autosave_start();
    songs().saveneeded();
    advance(11);
    songs().song_autosave_stop();
    EXPECT_FALSE(songs().song_setlocked(path("partly"), true));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(readBytes(path("partly")) == bytes);

    // What opened, as a duplicate does: unlocked under a new name, written at once.
    s->locked = false;
    songs().setnewcurrentsongfilename();
    const std::string copy = songs().currentsongfilename();
    ASSERT_TRUE(songs().song_save(s.get()));
    songs().waitforwrites();
    EXPECT_TRUE(readBytes(path("partly")) == bytes);
    auto t = makeStage(2);
    ASSERT_TRUE(songs().song_load(*t, copy));
    EXPECT_FALSE(t->locked);
    EXPECT_EQ(songs().unreadparts(copy), 0u);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(t->objects().size(), s->objects().size());
    EXPECT_EQ(t->joints().size(), s->joints().size());
    fs::remove(path(copy));
  }
}

// The home page looks for missing pictures at every visit. A song that does
// not open whole gets none, and is read for one once, not at every look:
// again only once its file changed. A whole song gets its picture.
TEST_F(SongManagerTest, ASongThatOpensWithPartsLeftOutIsReadForAPictureOnceUntilItsFileChanges) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  auto s = newSongStage();
  const auto good = savedPartSong(*s);
  ASSERT_TRUE(good);
  const partsongs::PartDamage unknownKind = partsongs::partdamages().at(1);
  ASSERT_EQ(unknownKind.name, std::string("an object of no known kind"));
  writeBytes(path("partly"), partsongs::damaged(*good, unknownKind));

  VerboseLog verbose;
  // Whether the look read the song and found it does not open whole.
  const auto lookFindsItPartly = [&](const std::string& name) {
    ::testing::internal::CaptureStderr();
    const bool made = songs().song_screenshotifmissing(name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(made) << name;
    return said.find("song " + name + " gets no picture") != std::string::npos;
  };
  EXPECT_TRUE(lookFindsItPartly("partly"));
  EXPECT_FALSE(lookFindsItPartly("partly"));
  EXPECT_FALSE(lookFindsItPartly("partly"));
  // Written again (by another program, say): read again.
  const auto before = fs::last_write_time(path("partly"));
  writeBytes(path("partly"), partsongs::damaged(*good, unknownKind));
  fs::last_write_time(path("partly"), before + std::chrono::seconds(2));
  EXPECT_TRUE(lookFindsItPartly("partly"));
  EXPECT_FALSE(fs::exists(MSongManager::screenshotpath("partly")));

  EXPECT_TRUE(songs().song_screenshotifmissing("whole"));
  EXPECT_TRUE(fs::exists(MSongManager::screenshotpath("whole")));
}

// A song whose file the user write-protected (mode 0400, or read-only for
// all) opens locked and is never written: not by a save, the autosave or a
// lock change; its mode stays. What opened is written whole under a new name.
TEST_F(SongManagerTest, AWriteProtectedSongOpensLockedAndIsNeverWritten) {
  auto s = newSongStage();
  fillStage(*s);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  std::vector<std::string> told;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongWriteProtected,
      [&](const tarvo::Notification& n) { told.push_back(n.object.asString()); });
  for (const mode_t mode : {mode_t(0400), mode_t(0444), mode_t(0500)}) {
    SCOPED_TRACE(std::to_string(mode));
    ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
    const std::vector<uint8_t> bytes = readBytes(path(name));
    told.clear();
    MStage* t = s.get();
    ASSERT_TRUE(songs().song_load(*t, name));
    EXPECT_TRUE(t->locked);
    EXPECT_TRUE(songs().writeprotected(name));
    EXPECT_EQ(told, std::vector<std::string>{name});
    ball(*t, 0, 0, 100, 100);
    writes = 0;
    EXPECT_FALSE(songs().song_save(t));
    songs().song_autosave_start();
    songs().saveneeded();
    advance(11);
    songs().song_autosave_stop();
    EXPECT_FALSE(songs().song_setlocked(path(name), true));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(readBytes(path(name)) == bytes);
    struct stat st {};
    ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);

    // Duplicate: what opened, unlocked under a new name, written at once.
    t->locked = false;
    songs().setnewcurrentsongfilename();
    const std::string copy = songs().currentsongfilename();
    ASSERT_TRUE(songs().song_save(t));
    songs().waitforwrites();
    auto u = makeStage(2);
    ASSERT_TRUE(songs().song_load(*u, copy));
    EXPECT_FALSE(u->locked);
    EXPECT_FALSE(songs().writeprotected(copy));
    EXPECT_EQ(u->objects().size(), t->objects().size());
    EXPECT_EQ(told.size(), 1u);
    fs::remove(path(copy));
  }
  // Writable again: the song opens as it is, unlocked, and is saved.
  ASSERT_EQ(::chmod(path(name).c_str(), 0600), 0);
  told.clear();
  ASSERT_TRUE(songs().song_load(*s, name));
  EXPECT_FALSE(s->locked);
  EXPECT_FALSE(songs().writeprotected(name));
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
}

// A song of 2,103 objects, more than songs once kept, opens whole and unlocked.
TEST_F(SongManagerTest, ASongOfTwoThousandOneHundredAndThreeObjectsOpensWhole) {
  auto s = newSongStage();
  {
    MStage::StaticBatch batch(*s);
    while (s->objects().size() < 2103)
      s->objectsadd(MObjectLine::make(s.get(), cpv(-900, -900), cpv(-800, -900), 1));
  }
  ASSERT_EQ(s->objects().size(), 2103u);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  auto t = makeStage(2);
  ASSERT_TRUE(songs().song_load(*t, name));
  EXPECT_EQ(t->objects().size(), 2103u);
  EXPECT_FALSE(t->locked);
  EXPECT_EQ(songs().unreadparts(name), 0u);
}

// A damaged record of user kits (a dictionary where the list belongs) leaves
// the kit table without the user kits a song chose: the stage plays the
// fallback kits, and the song keeps the kit indices it stored until another
// kit is chosen or a new song starts.
TEST_F(SongManagerTest, ASongKeepsTheKitIndicesTheKitTableCannotResolve) {
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits,
                                            Value(Value::DictionaryType{{"0", Value::dictionary()}}));
  MKitManager::resetForTests();
  ASSERT_EQ(MKitManager::instance().getkitscount(), MKitManager::builtinKitsCount);
  auto s = newSongStage();
  auto song = songs().songforsave(*s);
  song->circlekitindex = 86;
  song->squarekitindex = 87;
  song->trianglekitindex = 88;
  song->rectanglekitindex = 89;
  fs::create_directories(MSongManager::songsfolder());
  writeBytes(path("userkits"), tarvo::KeyedArchiver::archivedData(*song));
  auto saved = [&] {
    EXPECT_TRUE(songs().song_save(s.get()));
    songs().waitforwrites();
    auto back = MSongManager::readsong(path(songs().currentsongfilename()));
    return back ? std::vector<int>{back->circlekitindex, back->squarekitindex, back->trianglekitindex,
                                   back->rectanglekitindex}
                : std::vector<int>{};
  };
  ASSERT_TRUE(songs().song_load(*s, "userkits"));
  EXPECT_EQ(MKitManager::instance().getcurrentkitstypeforshapetype(0), "melodic");  // its fallback plays
  EXPECT_EQ(saved(), (std::vector<int>{86, 87, 88, 89}));
  EXPECT_EQ(saved(), (std::vector<int>{86, 87, 88, 89})) << "a second save";
  MKitManager::instance().setSquarekitindex(9);
  MKitManager::instance().loadcurrentkits();
  EXPECT_EQ(saved(), (std::vector<int>{86, 9, 88, 89}));
  songs().song_new(*s);
  EXPECT_EQ(saved(), (std::vector<int>{0, 1, 2, 3})) << "a new song";
}

}  // namespace
}  // namespace songtest
