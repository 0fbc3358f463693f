// The kit store: records in order, labels exactly, refused refs, and nothing
// lost through a full disk, a failed rename or a process killed at any step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "importexport/files/FileOps.h"
#include "importexport/kitstore/UserKitStore.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/TestFiles.h"
#include "platform/foundation/UserDefaults.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

struct KitStoreTest : ::testing::Test {
  void SetUp() override {
    setenv("TARVO_HOME", home.path().c_str(), 1);
    AppPaths::resetForTests();
    UserDefaults::resetForTests();
    MKitManager::resetForTests();
    for (int n = 1; n <= 6; ++n) samples[size_t(n - 1)] = sample(n, "new", 0.1 * n);
  }
  void TearDown() override {
    FileOps::setForTests(nullptr);
    MKitManager::resetForTests();
    UserDefaults::resetForTests();
    unsetenv("TARVO_HOME");
    AppPaths::resetForTests();
  }
  std::string sample(int n, const std::string& tag, double level) {
    const std::string p = home.file(tag + std::to_string(n) + ".wav");
    testaudio::write(p, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 44100, 1, 4410 * n,
                     [=](int64_t, int) { return level; });
    return p;
  }
  UserKitSave kit(const std::string& ref, bool newkit = true) {
    UserKitSave k;
    k.ref = ref;
    k.name = "name" + ref.substr(ref.size() - 2);
    k.type = "melodic";
    k.shapetype = 2;
    k.newkit = newkit;
    for (int i = 0; i < 6; ++i) k.tracks[size_t(i)] = {"label " + std::to_string(i), "itunes"};
    k.samples = samples;
    return k;
  }
  std::vector<std::vector<uint8_t>> kitFiles(const std::string& ref) {
    std::vector<std::vector<uint8_t>> out;
    for (int n = 1; n <= 6; ++n) out.push_back(testaudio::bytes(UserKitStore::samplePath(ref, n)));
    return out;
  }
  Value records() { return UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits); }

  tarvo::testing::TempFolder home;
  std::array<std::string, 6> samples;
};

// Full disk after N bytes; a rename that fails.
struct FaultyOps : FileOps {
  long long spaceLeft = -1;
  bool failRename = false;
  ssize_t writeSome(int fd, const void* data, size_t size) override {
    if (spaceLeft >= 0) {
      if (spaceLeft == 0) {
        errno = ENOSPC;
        return -1;
      }
      size = std::min<size_t>(size, size_t(spaceLeft));
      spaceLeft -= (long long)size;
    }
    return FileOps::writeSome(fd, data, size);
  }
  int renameFile(const char* from, const char* to) override {
    if (failRename) {
      errno = EIO;
      return -1;
    }
    return FileOps::renameFile(from, to);
  }
};

// Stops the process dead at its Nth step.
struct KillingOps : FileOps {
  int stepsLeft;
  explicit KillingOps(int n) : stepsLeft(n) {}
  void step(const char*) override {
    if (--stepsLeft == 0) raise(SIGKILL);
  }
};

// Runs `body` in a forked child process that ends with its answer; answers
// how the child ended (its wait status), or nothing when it could not run.
std::optional<int> statusOfChild(const std::function<int()>& body) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child) return std::nullopt;
  return status;
}

}  // namespace

TEST_F(KitStoreTest, TheFirstKitIsAnArrayOfOneThatPlistlibReadsAndTakesIndex86) {
  std::string error;
  ASSERT_EQ(UserKitStore::save(kit("20261214120000"), &error), UserKitStore::Result::Saved) << error;
  ASSERT_EQ(records().size(), 1u);
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(testaudio::bytes(UserKitStore::samplePath("20261214120000", n)),
              testaudio::bytes(samples[size_t(n - 1)]));
  for (const auto& s : samples) EXPECT_TRUE(fs::exists(s)) << "temporary samples are kept";
  MKitManager::instance().refreshkits();
  EXPECT_EQ(MKitManager::instance().getkitsrefindex("20261214120000"), 86);
  if (tarvo::testing::havePython()) {
    const char* script =
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "k=d['userkits'][0]\n"
        "assert k['ref']=='20261214120000' and k['shapetype']==2 and k['type']=='melodic'\n"
        "assert [t['filename'] for t in k['tracksinfos']]==['label %d'%i for i in range(6)]\n";
    EXPECT_EQ(tarvo::testing::runPython(home, script, UserDefaults::path()), 0);
  }
}

TEST_F(KitStoreTest, EditingTheSecondOfThreeReplacesOnlyItsRecord) {
  for (const char* ref : {"20261214120001", "20261214120002", "20261214120003"})
    ASSERT_EQ(UserKitStore::save(kit(ref), nullptr), UserKitStore::Result::Saved);
  const Value before = records();
  UserKitSave edit = kit("20261214120002", false);
  edit.type = "rythmic";
  edit.tracks[3] = {"BASS \"loop\" <&> été ✓", "dropbox"};
  edit.samples = {"", "", "", sample(4, "edited", -0.3), "", ""};
  const auto filesBefore = kitFiles("20261214120002");
  ASSERT_EQ(UserKitStore::save(edit, nullptr), UserKitStore::Result::Saved);
  const Value after = records();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[1].stringFor("ref"), "20261214120002");
  EXPECT_EQ(after[1].stringFor("type"), "rythmic");
  // Labels round-trip exactly, through the file too.
  UserDefaults::resetForTests();
  EXPECT_EQ(records()[1]["tracksinfos"][3].stringFor("filename"), "BASS \"loop\" <&> été ✓");
  const auto filesAfter = kitFiles("20261214120002");
  for (int i = 0; i < 6; ++i) {
    if (i == 3) {
      EXPECT_EQ(filesAfter[3], testaudio::bytes(edit.samples[3]));
    } else {
      EXPECT_EQ(filesAfter[size_t(i)], filesBefore[size_t(i)])
          << "a track without a new sample keeps its file";
    }
  }
}

// A kit's folder the user made a link to a folder of theirs: what the link
// leads to is theirs, and the samples an edit replaces there stay.
TEST_F(KitStoreTest, AnEditNeverRemovesThroughALinkInTheKitsFolder) {
  const std::string ref = "20261214120004";
  ASSERT_EQ(UserKitStore::save(kit(ref), nullptr), UserKitStore::Result::Saved);
  const std::string root = MKitManager::userkitfolder(ref), mine = home.file("mine");
  fs::rename(root, mine);
  fs::create_directory_symlink(mine, root);
  const std::string old = UserKitStore::samplePath(ref, 1);
  ASSERT_TRUE(fs::is_regular_file(old));
  const std::string kept = mine + "/" + fs::relative(old, root).string();
  UserKitSave edit = kit(ref, false);
  edit.samples = {"", "", "", sample(4, "edited", -0.3), "", ""};
  ASSERT_EQ(UserKitStore::save(edit, nullptr), UserKitStore::Result::Saved);
  EXPECT_TRUE(fs::is_regular_file(kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(root));
}

TEST_F(KitStoreTest, RefsOtherThanSevenOrFourteenDigitsAndExistingFoldersAreRefused) {
  for (const std::string ref : {"", "..", "/", "12345678901234567890", "2026121412000a", "../20261214"}) {
    SCOPED_TRACE(ref);
    UserKitSave k = kit("20261214120009");
    k.ref = ref;
    EXPECT_EQ(UserKitStore::save(k, nullptr), UserKitStore::Result::BadRef);
  }
  EXPECT_TRUE(records().isNull());
  EXPECT_FALSE(fs::exists(AppPaths::documents() + "/.data/userkit"));
  fs::create_directories(MKitManager::userkitfolder("1234567"));
  EXPECT_EQ(UserKitStore::save(kit("1234567"), nullptr), UserKitStore::Result::FolderExists);
  EXPECT_TRUE(records().isNull());
}

TEST_F(KitStoreTest, AFullDiskOrAFailedRenameKeepsTheOldKitAndRecord) {
  const std::string ref = "20261214120010";
  ASSERT_EQ(UserKitStore::save(kit(ref), nullptr), UserKitStore::Result::Saved);
  const auto oldFiles = kitFiles(ref);
  const Value oldRecords = records();
  for (int n = 1; n <= 6; ++n) samples[size_t(n - 1)] = sample(n, "other", -0.05 * n);
  struct Case {
    long long space;
    bool failRename;
  } cases[] = {{0, false}, {100, false}, {20000, false}, {60000, false}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    FaultyOps ops;
    ops.spaceLeft = c.space;
    ops.failRename = c.failRename;
    FileOps::setForTests(&ops);
    UserKitSave edit = kit(ref, false);
    edit.tracks[0] = {"changed", "micro"};
    EXPECT_EQ(UserKitStore::save(edit, nullptr), UserKitStore::Result::Failed);
    FileOps::setForTests(nullptr);
    EXPECT_EQ(kitFiles(ref), oldFiles);
    EXPECT_EQ(records(), oldRecords);
    for (const auto& s : samples) EXPECT_TRUE(fs::exists(s));
    for (const auto& e : fs::directory_iterator(MKitManager::userkitfolder(ref)))
      EXPECT_NE(e.path().extension(), ".part") << e.path();
  }
}

// A child process saves an edit and is killed at each step in turn; the six
// kit files are each whole, old or new, and the defaults file old or new.
TEST_F(KitStoreTest, AKillAtAnyStepOfASaveLosesNothing) {
  const std::string ref = "20261214120020";
  ASSERT_EQ(UserKitStore::save(kit(ref), nullptr), UserKitStore::Result::Saved);
  const auto oldFiles = kitFiles(ref);
  const auto oldDefaults = testaudio::bytes(UserDefaults::path());
  const std::string oldFolder = home.file("kit as saved");
  fs::copy(MKitManager::userkitfolder(ref), oldFolder, fs::copy_options::recursive);
  for (int n = 1; n <= 6; ++n) samples[size_t(n - 1)] = sample(n, "newer", -0.07 * n);
  std::vector<std::vector<uint8_t>> newFiles;
  for (const auto& s : samples) newFiles.push_back(testaudio::bytes(s));
  // Kill points: the save's steps, and at 14 the defaults' rename instead; a
  // point past the last step lets the save finish.
  for (int kill = 1; kill <= 15; ++kill) {
    SCOPED_TRACE(kill);
    const std::optional<int> status = statusOfChild([&] {
      KillingOps ops(kill);
      FileOps::setForTests(&ops);
      int beforeRename = 14;
      AtomicFile::setBeforeRenameHookForTests([&](const std::string&) {
        if (kill == beforeRename) raise(SIGKILL);
        return true;
      });
      if (kill == beforeRename) ops.stepsLeft = -1;
      UserKitSave edit = kit(ref, false);
      edit.tracks[5] = {"killed " + std::to_string(kill), "micro"};
      UserKitStore::save(edit, nullptr);
      return 0;
    });
    ASSERT_TRUE(status);
    const auto files = kitFiles(ref);
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(files[size_t(i)] == oldFiles[size_t(i)] || files[size_t(i)] == newFiles[size_t(i)]) << i;
    UserDefaults::resetForTests();
    const auto defaultsBytes = testaudio::bytes(UserDefaults::path());
    const Value rec = records();
    ASSERT_EQ(rec.size(), 1u);
    const std::string label = rec[0]["tracksinfos"][5].stringFor("filename");
    EXPECT_TRUE(defaultsBytes == oldDefaults || label == "killed " + std::to_string(kill));
    // The record never names a kit whose files are not all new.
    if (label != "label 5") {
      EXPECT_EQ(files, newFiles);
    }
    // Back to the old state for the next round: the kit's folder as it was.
    fs::remove_all(MKitManager::userkitfolder(ref));
    fs::copy(oldFolder, MKitManager::userkitfolder(ref), fs::copy_options::recursive);
    testaudio::put(UserDefaults::path(), oldDefaults);
    UserDefaults::resetForTests();
  }
}

namespace {

// Stops the process dead at its Nth file operation: a write, a rename, a step
// between two operations, or the settings' rename into place.
struct KillAtPointOps : FileOps {
  int pointsLeft;
  explicit KillAtPointOps(int n) : pointsLeft(n) {}
  void point() {
    if (--pointsLeft == 0) raise(SIGKILL);
  }
  void step(const char*) override { point(); }
  ssize_t writeSome(int fd, const void* data, size_t size) override {
    point();
    return FileOps::writeSome(fd, data, size);
  }
  int renameFile(const char* from, const char* to) override {
    point();
    return FileOps::renameFile(from, to);
  }
};

}  // namespace

// A child process saves a kit and is killed at each file operation in turn,
// until one save runs to its end. After each kill the kit, as its record
// places it, is the whole old kit (no kit at all before a new one) or the whole
// new one; and once the next start has tidied up, nothing but that kit's six
// samples is left in the kits' folder.
TEST_F(KitStoreTest, AKillAtAnyPointOfASaveLeavesTheWholeOldKitOrTheWholeNewOne) {
  const std::string ref = "20261214120030";
  const std::array<std::string, 6> oldSamples = samples;
  std::array<std::string, 6> newSamples;
  for (int n = 1; n <= 6; ++n) newSamples[size_t(n - 1)] = sample(n, "replacement", -0.09 * n);
  struct Case {
    const char* name;
    bool newkit;
    bool storedBeforeFolders;  // files at the top of the kit's folder, and a piece of an older killed save
    std::array<bool, 6> replaced;
  } cases[] = {
      {"a new kit", true, false, {true, true, true, true, true, true}},
      {"an edit of all six tracks", false, false, {true, true, true, true, true, true}},
      {"an edit of two tracks", false, false, {false, true, false, false, true, false}},
      {"an edit of a kit stored before", false, true, {true, true, true, true, true, true}},
  };
  const std::string kitsFolder = AppPaths::documents() + "/.data/userkit";
  auto labelled = [&](const std::string& tag) {
    UserKitSave k = kit(ref);
    for (int i = 0; i < 6; ++i) k.tracks[size_t(i)] = {tag + " " + std::to_string(i), "itunes"};
    return k;
  };
  auto startAfresh = [&](const Case& c) {
    fs::remove_all(kitsFolder);
    fs::remove(UserDefaults::path());
    UserDefaults::resetForTests();
    MKitManager::resetForTests();
    if (c.newkit) return;
    UserKitSave old = labelled("old");
    old.samples = oldSamples;
    ASSERT_EQ(UserKitStore::save(old, nullptr), UserKitStore::Result::Saved);
    if (!c.storedBeforeFolders) return;
    // As the first releases stored a kit: the samples at the top of the kit's
    // folder, a record without a folder, and a piece of a sample left by a save
    // those releases did not finish.
    const std::string folder = MKitManager::userkitfolder(ref);
    const fs::path savedIn = fs::path(UserKitStore::samplePath(ref, 1)).parent_path();
    for (int n = 1; n <= 6; ++n)
      fs::rename(UserKitStore::samplePath(ref, n), folder + "/" + ref + "_" + std::to_string(n) + ".caf");
    if (savedIn != fs::path(folder)) fs::remove(savedIn);
    testaudio::put(folder + "/" + ref + "_3.caf.part", std::string("half a sample"));
    const Value saved = records();
    Value record = Value::dictionary();
    for (const auto& [key, value] : saved[0].asDictionary())
      if (key != "samplesfolder") record.set(key, value);
    Value list = Value::array();
    list.append(record);
    UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, list);
    ASSERT_TRUE(UserDefaults::standard().synchronize());
  };
  auto filesUnder = [](const std::string& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      files.insert(it->path().string());
    return files;
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<uint8_t>> oldFiles, newFiles;
    for (int i = 0; i < 6; ++i) {
      oldFiles.push_back(testaudio::bytes(oldSamples[size_t(i)]));
      newFiles.push_back(
          testaudio::bytes(c.replaced[size_t(i)] ? newSamples[size_t(i)] : oldSamples[size_t(i)]));
    }
    // Failures of one round are enough: the case stops there.
    auto failures = [] {
      return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    bool finished = false, failed = false;
    int kills = 0;
    for (int point = 1; point <= 200 && !finished && !failed; ++point) {
      SCOPED_TRACE(point);
      const int failuresBefore = failures();
      startAfresh(c);
      const std::optional<int> status = statusOfChild([&] {
        KillAtPointOps ops(point);
        FileOps::setForTests(&ops);
        AtomicFile::setBeforeRenameHookForTests([&](const std::string&) {
          ops.point();
          return true;
        });
        UserKitSave save = labelled("new");
        save.newkit = c.newkit;
        for (int i = 0; i < 6; ++i)
          save.samples[size_t(i)] = c.replaced[size_t(i)] ? newSamples[size_t(i)] : "";
        return UserKitStore::save(save, nullptr) == UserKitStore::Result::Saved ? 0 : 1;
      });
      ASSERT_TRUE(status);
      if (WIFEXITED(*status)) {
        ASSERT_EQ(WEXITSTATUS(*status), 0) << "the save ran to its end";
        finished = true;
      } else {
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
        ++kills;
      }

      // The kit as the app reads it after the kill.
      UserDefaults::resetForTests();
      const Value list = records();
      const bool haveKit = list.size() > 0;
      if (!haveKit) {
        EXPECT_TRUE(c.newkit) << "an edited kit keeps its record";
        EXPECT_FALSE(finished);
      } else {
        ASSERT_EQ(list.size(), 1u);
        const bool isNew = list[0]["tracksinfos"][0].stringFor("filename") == "new 0";
        EXPECT_TRUE(isNew || !finished);
        for (int i = 0; i < 6; ++i)
          EXPECT_EQ(list[0]["tracksinfos"][size_t(i)].stringFor("filename"),
                    (isNew ? "new " : "old ") + std::to_string(i));
        EXPECT_TRUE(kitFiles(ref) == (isNew ? newFiles : oldFiles)) << (isNew ? "new" : "old") << " record";
      }

      // The next start tidies what the kill left.
      MKitManager::resetForTests();
      MKitManager::instance();
      std::set<std::string> expected;
      if (haveKit) {
        for (int n = 1; n <= 6; ++n) {
          const fs::path file = UserKitStore::samplePath(ref, n);
          for (fs::path p = file; p.string().size() > kitsFolder.size(); p = p.parent_path())
            expected.insert(p.string());
        }
      }
      EXPECT_EQ(filesUnder(kitsFolder), expected);
      if (haveKit) {
        EXPECT_EQ(MKitManager::instance().getkitsrefindex(ref), MKitManager::builtinKitsCount);
      }
      failed = failures() > failuresBefore;
    }
    if (!failed) {
      EXPECT_TRUE(finished);
      EXPECT_GE(kills, 10);
    }
  }
}
