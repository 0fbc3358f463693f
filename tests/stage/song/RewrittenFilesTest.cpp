// The files the app rewrites — the settings, a song, the user-kit records in
// the settings — keep what the user made of them: a symbolic link (or a chain
// of them) stays a link and the file it leads to gets the new content; the
// file keeps its mode and owner; the settings are never more open than 0600;
// a brand new file follows the umask. A hard link's other name is never
// written into: it keeps what it held.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "audioengine/EngineSettingsKeys.h"
#include "importexport/kitstore/UserKitStore.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/BinaryPlist.h"
#include "stage/SongFixture.h"

namespace songtest {
namespace {

namespace fs = std::filesystem;

enum class Writer { Settings, Song, UserKit };

// What the user made of the file, once the app had written it a first time.
struct Arrangement {
  const char* name;
  // The umask the whole case runs under.
  mode_t umask = 022;
  // True: the first save, under that umask, is the one looked at (a brand new file).
  bool newFile = false;
  // Turns the file at `path` into the user's arrangement (`root` is a folder
  // of the test's for files kept elsewhere); answers the file a save must land
  // in. Null: the file stays as the app made it.
  std::string (*arrange)(const std::string& path, const fs::path& root) = nullptr;
  bool needsRoot = false;  // gives the file to another user
};

constexpr uid_t kOtherUser = 65534;

std::string movedAway(const std::string& path, const fs::path& root) {
  fs::create_directories(root / "synced");
  const std::string kept = (root / "synced" / fs::path(path).filename()).string();
  fs::rename(path, kept);
  return kept;
}

const Arrangement kArrangements[] = {
    {"APlainFile"},
    {"ASymbolicLink", 022, false,
     [](const std::string& path, const fs::path& root) {
       const std::string kept = movedAway(path, root);
       fs::create_symlink(kept, path);
       return kept;
     }},
    {"AChainOfLinksOneRelativeToA0600File", 022, false,
     [](const std::string& path, const fs::path& root) {
       const std::string kept = movedAway(path, root);
       chmod(kept.c_str(), 0600);
       fs::create_directories(root / "links");
       fs::create_symlink(fs::path("..") / "synced" / fs::path(kept).filename(), root / "links" / "hop");
       fs::create_symlink(root / "links" / "hop", path);
       return kept;
     }},
    {"AHardLink", 022, false,
     [](const std::string& path, const fs::path& root) {
       fs::create_directories(root / "synced");
       fs::create_hard_link(path, root / "synced" / "other-name");
       return path;
     }},
    {"Mode0600", 022, false,
     [](const std::string& path, const fs::path&) {
       chmod(path.c_str(), 0600);
       return path;
     }},
    {"Mode0640", 022, false,
     [](const std::string& path, const fs::path&) {
       chmod(path.c_str(), 0640);
       return path;
     }},
    {"AnotherUsers0640File", 022, false,
     [](const std::string& path, const fs::path&) {
       chmod(path.c_str(), 0640);
       EXPECT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
       return path;
     },
     true},
    {"NewUnderUmask077", 077, true},
    {"NewUnderUmask022", 022, true},
    {"NewUnderUmask002", 002, true},
};

struct Case {
  Writer writer;
  const Arrangement* arrangement;
};

std::string nameOf(const Case& c) {
  const char* writer[] = {"Settings", "Song", "UserKit"};
  return std::string(writer[int(c.writer)]) + "_" + c.arrangement->name;
}
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return nameOf(info.param); }
void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (Writer w : {Writer::Settings, Writer::Song, Writer::UserKit})
    for (const Arrangement& a : kArrangements) cases.push_back({w, &a});
  return cases;
}

struct FileState {
  bool isLink = false;
  std::string linkText;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

FileState stateOf(const std::string& path, const std::string& target) {
  FileState s;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    s.isLink = true;
    s.linkText = fs::read_symlink(path).string();
  }
  if (stat(target.c_str(), &st) == 0) {
    s.mode = st.st_mode & 07777;
    s.owner = st.st_uid;
    s.group = st.st_gid;
  }
  return s;
}

// Names in `folder` that look like a save's temporary of `name` (".<name>.XXXXXX").
std::vector<std::string> temporariesOf(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("." + name + ".", 0) == 0) found.push_back(n);
  }
  return found;
}

class RewrittenFilesTest : public SongTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    oldUmask = umask(GetParam().arrangement->umask);
  }
  void TearDown() override {
    umask(oldUmask);
    if (stage) stage->releaseprepare();
    if (made) made->releaseprepare();
    songshell.stage = nullptr;
    SongTest::TearDown();
  }

  Writer writer() const { return GetParam().writer; }
  std::string path() const {
    return writer() == Writer::Song ? MSongManager::getFilePath(songName) : tarvo::UserDefaults::path();
  }
  // The settings hold service secrets: never more open than the owner's read and write.
  mode_t mostOpen() const { return writer() == Writer::Song ? 07777 : 0600; }

  // Save number `round` the way the app saves; the first one makes the file.
  void save(int round) {
    auto& defaults = tarvo::UserDefaults::standard();
    switch (writer()) {
      case Writer::Settings:
        defaults.setInteger("round", round);
        ASSERT_TRUE(defaults.synchronize());
        break;
      case Writer::UserKit: {
        std::string error;
        ASSERT_EQ(tarvo::UserKitStore::save(kit(round), &error), tarvo::UserKitStore::Result::Saved) << error;
        break;
      }
      case Writer::Song:
        if (round == 0) {
          made = newSongStage();
          songshell.stage = made.get();
          ASSERT_TRUE(songs().song_save(made.get()));
          songs().waitforwrites();
          songName = songs().currentsongfilename();
          return;
        }
        ball(*songshell.stage, round % 4, 0, 200 + 50 * round, 300);
        ASSERT_TRUE(songs().song_save(songshell.stage));
        songs().waitforwrites();
        EXPECT_EQ(songs().currentsongfilename(), songName) << "saved beside the song instead of into it";
        break;
    }
  }
  // What a new start would find: the settings read again, the song opened again.
  void reopen() {
    tarvo::UserDefaults::resetForTests();
    if (writer() != Writer::Song) return;
    stage = makeStage(0);
    ASSERT_TRUE(songs().song_load(*stage, songName));
    songshell.stage = stage.get();
  }
  // Whether `file` holds what save number `round` wrote.
  void expectHolds(const std::string& file, int round) {
    std::vector<uint8_t> bytes = readBytes(file);
    if (writer() == Writer::Song) {
      auto song = MSongManager::readsong(file);
      ASSERT_NE(song, nullptr);
      EXPECT_EQ(song->mobjects.size(), songshell.stage->objects().size());
      return;
    }
    std::optional<Value> read = tarvo::BinaryPlist::read(bytes);
    ASSERT_TRUE(read && read->isDictionary());
    if (writer() == Writer::Settings) {
      EXPECT_EQ((*read)["round"].asInt(), round);
    } else {
      const Value kits = (*read)[EngineSettingsKeys::kUserKits];
      ASSERT_EQ(kits.asArray().size(), size_t(round + 1));
      EXPECT_EQ(kits.asArray().back()["ref"].asString(), ref(round));
    }
  }

  static std::string ref(int round) { return "2026121412000" + std::to_string(round); }
  tarvo::UserKitSave kit(int round) {
    tarvo::UserKitSave k;
    k.ref = ref(round);
    k.name = "kit " + std::to_string(round);
    k.type = "melodic";
    for (int n = 1; n <= 6; ++n) {
      const std::string sample = (root / ("sample" + std::to_string(n) + ".caf")).string();
      testaudio::write(sample, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, 1, 441 * n,
                       [](int64_t, int) { return 0.1; });
      k.samples[size_t(n - 1)] = sample;
      k.tracks[size_t(n - 1)] = {"track " + std::to_string(n), "itunes"};
    }
    return k;
  }

  mode_t oldUmask = 0;
  std::string songName;
  std::unique_ptr<MStage> made, stage;
};

TEST_P(RewrittenFilesTest, ASaveKeepsTheLinkTheModeAndTheOwner) {
  const Arrangement& a = *GetParam().arrangement;
  if (a.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const fs::path elsewhere = root / "elsewhere";
  const std::string otherPath = (elsewhere / "synced" / "other-name").string();
  std::string target;
  FileState arranged;
  std::vector<uint8_t> otherName;
  if (a.newFile) {
    save(0);
    target = path();
    arranged.mode = (0666 & ~a.umask);
    arranged.owner = geteuid();
    arranged.group = getegid();
  } else {
    save(0);
    target = a.arrange ? a.arrange(path(), elsewhere) : path();
    arranged = stateOf(path(), target);
    if (fs::exists(otherPath)) otherName = readBytes(otherPath);
    reopen();
  }
  for (int round = a.newFile ? 0 : 1; round < 3; ++round) {
    SCOPED_TRACE("save " + std::to_string(round));
    if (round > 0) save(round);
    const FileState now = stateOf(path(), target);
    EXPECT_EQ(now.isLink, arranged.isLink);
    EXPECT_EQ(now.linkText, arranged.linkText);
    expectHolds(target, round);
    EXPECT_EQ(now.mode, arranged.mode & mostOpen()) << std::oct << now.mode;
    EXPECT_EQ(now.owner, arranged.owner);
    EXPECT_EQ(now.group, arranged.group);
    if (!otherName.empty()) {
      EXPECT_TRUE(readBytes(otherPath) == otherName) << "the other name was written into";
    }
    const std::string name = fs::path(target).filename().string();
    EXPECT_TRUE(temporariesOf(fs::path(target).parent_path().string(), name).empty());
    EXPECT_TRUE(temporariesOf(fs::path(path()).parent_path().string(), name).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, RewrittenFilesTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace songtest
