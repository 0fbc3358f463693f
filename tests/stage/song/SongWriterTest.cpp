// Saves written by the song manager's writer thread: the file is built and
// written off the main thread from the song as it was when the save was asked,
// byte for byte what an archive made on the main thread holds; saves land in
// the order asked; a failure is reported on the main loop and keeps "save
// needed"; a save racing a load never mixes the two songs; a song as full as
// a stage can be comes back equal.
#include <mutex>
#include <thread>

#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "stage/SongFixture.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectLine.h"

namespace songtest {
namespace {

class SongWriterTest : public SongTest {
 protected:
  void TearDown() override {
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    SongTest::TearDown();
  }
  static std::string path(const std::string& name) { return MSongManager::getFilePath(name); }
  static size_t objectsIn(const std::string& file) {
    auto song = MSongManager::readsong(file);
    return song ? song->mobjects.size() : 0;
  }
};

TEST_F(SongWriterTest, ASaveIsArchivedAndWrittenOffTheMainThread) {
  auto s = newSongStage();
  fillStage(*s);
  std::mutex lock;
  std::vector<std::thread::id> writers;
  tarvo::AtomicFile::setBeforeRenameHookForTests([&](const std::string& temp) {
    if (temp.find("/.data/tarvo/") != std::string::npos) {
      std::lock_guard<std::mutex> hold(lock);
      writers.push_back(std::this_thread::get_id());
    }
    return true;
  });
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_EQ(writers.size(), 1u);
  EXPECT_NE(writers[0], std::this_thread::get_id());
  EXPECT_EQ(objectsIn(path(songs().currentsongfilename())), s->objects().size());
}

TEST_F(SongWriterTest, TheFileHoldsTheSongAsItWasWhenTheSaveWasAsked) {
  auto s = newSongStage();
  fillStage(*s);
  s->sampler().sample(1);
  ball(*s, 2, 0, 500, 200);
  s->sampler().sample(6);
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(4, 2));
  songs().setCurrentsongfilename("snapshot");
  const std::vector<uint8_t> expected = tarvo::KeyedArchiver::archivedData(*songs().songforsave(*s));
  ASSERT_TRUE(songs().song_save(s.get()));
  // Everything a save reads changes at once, while the file may still be written.
  ball(*s, 0, 0, 700, 200);
  s->mixersettings_set(1, 0, 0.25f);
  s->sampler().sample(3);
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(1, 0));
  SessionManager::instance().currentSession()->setStepEvent(3, 0, 2, true, 1.0f);
  songs().waitforwrites();
  EXPECT_TRUE(readBytes(path("snapshot")) == expected);
}

TEST_F(SongWriterTest, ALaterSaveLandsAfterAnEarlierOne) {
  auto s = newSongStage();
  std::mutex lock;
  std::vector<size_t> landed;  // objects in each file about to be renamed into place
  tarvo::AtomicFile::setBeforeRenameHookForTests([&](const std::string& temp) {
    if (temp.find("/.data/tarvo/") != std::string::npos) {
      const size_t n = objectsIn(temp);
      std::lock_guard<std::mutex> hold(lock);
      landed.push_back(n);
    }
    return true;
  });
  for (int i = 0; i < 20; ++i) {
    ball(*s, i % 4, 1, 100 + 20 * i, 100);
    ASSERT_TRUE(songs().song_save(s.get()));
  }
  songs().waitforwrites();
  EXPECT_FALSE(songs().saving());
  EXPECT_EQ(objectsIn(path(songs().currentsongfilename())), s->objects().size());
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_FALSE(landed.empty());
  EXPECT_TRUE(std::is_sorted(landed.begin(), landed.end()));
  EXPECT_EQ(landed.back(), s->objects().size());
}

TEST_F(SongWriterTest, AFailedWriteIsPostedOnTheMainLoopAndKeepsSaveNeeded) {
  auto s = newSongStage();
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  const std::vector<uint8_t> old = readBytes(path(name));
  std::vector<std::string> failed;
  std::vector<std::thread::id> posters;
  auto observer = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongSaveFailed, [&](const tarvo::Notification& n) {
        failed.push_back(n.object.asString());
        posters.push_back(std::this_thread::get_id());
      });
  tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string&) { return false; });
  ball(*s, 0, 0, 300, 300);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  EXPECT_EQ(failed, std::vector<std::string>{name});
  ASSERT_EQ(posters.size(), 1u);
  EXPECT_EQ(posters[0], std::this_thread::get_id());
  EXPECT_TRUE(songs().issaveneeded());
  EXPECT_FALSE(songs().saving());
  EXPECT_TRUE(readBytes(path(name)) == old);
}

TEST_F(SongWriterTest, ASaveRacingALoadNeverMixesTheTwoSongs) {
  // Song "b" on disk with three balls, song "a" on the stage.
  auto s = newSongStage();
  for (int i = 0; i < 3; ++i) ball(*s, i, 1, 100 + 50 * i, 100);
  songs().setCurrentsongfilename("b");
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  const std::vector<uint8_t> b = readBytes(path("b"));
  const size_t inB = s->objects().size();
  songs().song_new(*s);
  songs().setCurrentsongfilename("a");
  for (int round = 0; round < 10; ++round) {
    ball(*s, round % 4, 1, 100 + 60 * round, 500);
    const size_t inA = s->objects().size();
    ASSERT_TRUE(songs().song_save(s.get()));
    // A load of the very file being saved reads the saved song.
    auto other = makeStage(0);
    ASSERT_TRUE(songs().song_load(*other, "a"));
    EXPECT_EQ(other->objects().size(), inA) << round;
    // Save "a", then load "b" at once: "a" keeps its own objects, "b" stays as it was.
    ball(*s, 0, 1, 120 + 60 * round, 400);
    ASSERT_TRUE(songs().song_save(s.get()));
    ASSERT_TRUE(songs().song_load(*s, "b"));
    EXPECT_EQ(s->objects().size(), inB) << round;
    EXPECT_EQ(songs().currentsongfilename(), "b");
    songs().waitforwrites();
    EXPECT_EQ(objectsIn(path("a")), inA + 1) << round;
    EXPECT_TRUE(readBytes(path("b")) == b) << round;
    // Back to "a" for the next round.
    ASSERT_TRUE(songs().song_load(*s, "a"));
    ASSERT_EQ(s->objects().size(), inA + 1);
  }
}

TEST_F(SongWriterTest, ASongAsFullAsAStageCanBeRoundTripsEqual) {
  auto s = newSongStage();  // its floor is the first object
  shell.limit = 1000;
  for (int i = 0; s->objects().size() < MStage::kMaxObjects; ++i) {
    const double x = -900 + (i % 40) * 50, y = -300 + (i / 40) * 30;
    if (i % 10 == 0)
      ball(*s, i % 4, 1, x, y);
    else
      s->objectsadd(MObjectLine::make(s.get(), cpv(x, y), cpv(x + 30, y + 7), 1));
  }
  for (int i = 0; i < 20; ++i)
    s->jointsadd(MJoint::make(s.get(), 0, s->objects()[10 * i + 1]->body, s->objects()[10 * i + 11]->body,
                              cpvzero, cpvzero));
  ASSERT_TRUE(songs().song_save(s.get()));
  const auto before = songs().songforsave(*s);
  auto b = makeStage(0);
  songshell.stage = b.get();
  ASSERT_TRUE(songs().song_load(*b, songs().currentsongfilename()));
  const auto after = songs().songforsave(*b);
  ASSERT_EQ(b->objects().size(), MStage::kMaxObjects);
  EXPECT_TRUE(plain(Value(before->mobjects)) == plain(Value(after->mobjects)));
  EXPECT_TRUE(plain(Value(before->mjoints)) == plain(Value(after->mjoints)));
  EXPECT_EQ(after->mjoints.size(), 20u);
}

}  // namespace
}  // namespace songtest
