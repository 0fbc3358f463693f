// The start's recovery of killed saves takes only what the app made: its
// marked temporaries. Files of the user's beside the songs that look like
// temporaries stay as they are, whatever they hold: a copy of a song made
// with `cp -p` reads as a whole song, newer than it or with the song gone.
#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/foundation/AppPaths.h"
#include "stage/SongFixture.h"
#include "stage/song/SongRecovery.h"

namespace songtest {
namespace {

namespace fs = std::filesystem;

class SongRecoveryTest : public SongTest {
 protected:
  void TearDown() override {
    tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    SongTest::TearDown();
  }
  static std::string path(const std::string& name) { return MSongManager::getFilePath(name); }
  static void setModified(const std::string& p, time_t when) {
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(lutimes(p.c_str(), times), 0) << p;
  }
  static time_t modified(const std::string& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mtime;
  }
  // Every entry of the songs folder: its kind and bytes (a link: its text).
  static std::map<std::string, std::string> entries() {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(MSongManager::songsfolder())) {
      const std::string name = e.path().filename().string();
      if (e.is_symlink())
        all[name] = "link to " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        all[name] = "folder";
      else {
        const std::vector<uint8_t> bytes = readBytes(e.path().string());
        all[name] = std::string(bytes.begin(), bytes.end());
      }
    }
    return all;
  }
  // A saved song with `balls` balls: its file name.
  std::string savedSong(MStage& s, int balls) {
    songs().song_new(s);
    for (int i = 0; i < balls; ++i) ball(s, 0, 0, 100 + 40 * i, 300);
    EXPECT_TRUE(songs().song_save(&s));
    songs().waitforwrites();
    return songs().currentsongfilename();
  }
};

TEST_F(SongRecoveryTest, TheUsersLookAlikeFilesBesideTheSongsStayAndKilledSavesComeBack) {
  auto s = newSongStage();
  const std::string song = savedSong(*s, 1);
  const std::vector<uint8_t> songBytes = readBytes(path(song));
  const std::string songText(songBytes.begin(), songBytes.end());
  const std::string folder = MSongManager::songsfolder();
  const std::string theirs = tarvo::AppPaths::documents() + "/theirs";
  writeBytes(theirs, songBytes);

  // Files of the user's whose names look like temporaries of some file.
  struct LookAlike {
    const char* what;
    std::string name;
    std::function<void(const std::string& at)> make;
  };
  auto text = [](const char* t) {
    return [t](const std::string& at) { writeBytes(at, std::vector<uint8_t>(t, t + std::strlen(t))); };
  };
  const LookAlike lookAlikes[] = {
      {"a hidden backup of notes", ".notes.backup", text("my notes")},
      {"a hidden backup beside a song", "." + song + ".backup", text("a backup of mine")},
      {"an older-style name holding no song", "." + song + ".Ab12Cd", text("not a song at all")},
      {"a copy of the song, newer than it", "." + song + ".backup",
       [&](const std::string& at) { writeBytes(at, songBytes); }},
      {"a numbered copy of the song", "." + song + ".bak001",
       [&](const std::string& at) { writeBytes(at, songBytes); }},
      {"a copy of a song that is gone", ".20250101000000.backup",
       [&](const std::string& at) { writeBytes(at, songBytes); }},
      {"an older-style name holding part of a song", "." + song + ".Br0k3n",
       [&](const std::string& at) {
         writeBytes(at, std::vector<uint8_t>(songBytes.begin(), songBytes.begin() + 100));
       }},
      {"a marked name that is a link to a song elsewhere", "." + song + ".tarvo-tmp-Lnk123",
       [&](const std::string& at) { fs::create_symlink(theirs, at); }},
      {"an older-style name that is a folder", "." + song + ".Dir123",
       [](const std::string& at) { fs::create_directories(at + "/inside"); }},
  };
  for (const LookAlike& l : lookAlikes) {
    SCOPED_TRACE(l.what);
    l.make(folder + "/" + l.name);
    if (!fs::is_symlink(folder + "/" + l.name)) setModified(folder + "/" + l.name, modified(path(song)) + 60);
  }

  // A killed save of the app's: the song with two balls more, in its marked temporary.
  const std::string edited = savedSong(*s, 0);
  for (int i = 0; i < 2; ++i) ball(*s, 0, 0, 300 + 40 * i, 300);
  std::string killed;
  tarvo::AtomicFile::setBeforeRenameHookForTests([&killed](const std::string& temp) {
    killed = temp;
    return false;
  });
  songs().song_save(s.get());
  songs().waitforwrites();
  tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
  ASSERT_FALSE(killed.empty());
  EXPECT_NE(fs::path(killed).filename().string().find(".tarvo-tmp-"), std::string::npos) << killed;
  setModified(killed, modified(path(edited)) + 10);
  const std::string older = savedSong(*s, 0);
  for (int i = 0; i < 3; ++i) ball(*s, 0, 0, 300 + 40 * i, 300);
  const std::vector<uint8_t> olderBytes = tarvo::KeyedArchiver::archivedData(*songs().songforsave(*s));
  // A marked temporary that is no whole song: the app's own, broken.
  const std::string brokenOwn = folder + "/." + older + ".tarvo-tmp-Br0k3n";
  writeBytes(brokenOwn, std::vector<uint8_t>(olderBytes.begin(), olderBytes.begin() + 50));

  const std::map<std::string, std::string> before = entries();
  int fresh = 0;
  const std::vector<SongRecovery::Recovered> recovered =
      SongRecovery::sweep([&fresh] { return "3000000000000" + std::to_string(fresh++); });
  const std::map<std::string, std::string> after = entries();

  for (const LookAlike& l : lookAlikes) {
    SCOPED_TRACE(l.what);
    ASSERT_TRUE(after.count(l.name)) << "removed";
    EXPECT_EQ(after.at(l.name), before.at(l.name)) << "changed";
  }
  EXPECT_TRUE(fs::exists(folder + "/." + song + ".Dir123/inside"));
  EXPECT_EQ(readBytes(theirs), songBytes);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(brokenOwn)) << "the app's own broken temporary goes";

  // The killed save is back, as a new song with its balls (a rescue folder of
  // another test's may add its own).
  std::map<std::string, size_t> objectsFrom;
  for (const SongRecovery::Recovered& r : recovered) {
    if (r.rescued) continue;
    auto back = MSongManager::readsong(path(r.filename));
    ASSERT_TRUE(back) << r.filename;
    objectsFrom[fs::path(r.from).filename().string()] = back->mobjects.size();
  }
  const size_t floorOnly = MSongManager::readsong(path(edited))->mobjects.size();
  EXPECT_EQ(objectsFrom.size(), 1u);
  EXPECT_EQ(objectsFrom[fs::path(killed).filename().string()], floorOnly + 2);
  EXPECT_EQ(readBytes(path(song)), songBytes);
}

}  // namespace
}  // namespace songtest
