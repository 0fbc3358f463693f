// The kit store: records in order, labels exactly, refused refs, and nothing
// lost through a full disk, a failed rename or a process killed at any step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <filesystem>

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
  for (int n = 1; n <= 6; ++n) samples[size_t(n - 1)] = sample(n, "newer", -0.07 * n);
  std::vector<std::vector<uint8_t>> newFiles;
  for (const auto& s : samples) newFiles.push_back(testaudio::bytes(s));
  // Steps: folder, 6 parts, 6 renames, the defaults' rename, record.
  for (int kill = 1; kill <= 15; ++kill) {
    SCOPED_TRACE(kill);
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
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
    // Back to the old state for the next round.
    for (int n = 1; n <= 6; ++n) testaudio::put(UserKitStore::samplePath(ref, n), oldFiles[size_t(n - 1)]);
    testaudio::put(UserDefaults::path(), oldDefaults);
    UserDefaults::resetForTests();
  }
}
