#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "TestFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/UserDefaults.h"

using tarvo::AtomicFile;
using tarvo::UserDefaults;
using tarvo::Value;

namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TARVO_HOME", home.path().c_str(), 1);
    tarvo::AppPaths::resetForTests();
    UserDefaults::resetForTests();
  }
  void TearDown() override {
    AtomicFile::setBeforeRenameHookForTests(nullptr);
    UserDefaults::resetForTests();
    unsetenv("TARVO_HOME");
    tarvo::AppPaths::resetForTests();
  }
  // Forget the in-memory state, as a new process would.
  void relaunch() { UserDefaults::resetForTests(); }
  // A save whose process "dies" just before the rename; the temporary it leaves.
  static std::string saveThatDiesBeforeItsRename() {
    std::string tempSeen;
    AtomicFile::setBeforeRenameHookForTests([&](const std::string& temp) {
      tempSeen = temp;
      return false;
    });
    EXPECT_FALSE(UserDefaults::standard().synchronize());
    AtomicFile::setBeforeRenameHookForTests(nullptr);
    return tempSeen;
  }

  std::vector<std::string> filesInConfig() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tarvo::AppPaths::config()))
      names.push_back(e.path().filename().string());
    return names;
  }

  tarvo::testing::TempFolder home;
};

}  // namespace

TEST_F(UserDefaultsTest, ValuesSurviveARelaunch) {
  auto& d = UserDefaults::standard();
  d.setBool("launchtutorial", true);
  d.setInteger("songnumberinc", 25);
  d.setDouble("volume", 0.75);
  d.setString("currentskin", "dark");
  d.setObject("userkits",
              Value::array().append(Value::dictionary().set("ref", "20260101120000").set("shapetype", 2)));
  d.setObject("MidiMapKey", Value::data("\x01\x02", 2));
  ASSERT_TRUE(d.synchronize());
  relaunch();
  EXPECT_TRUE(d.boolForKey("launchtutorial"));
  EXPECT_EQ(d.integerForKey("songnumberinc"), 25);
  EXPECT_EQ(d.doubleForKey("volume"), 0.75);
  EXPECT_EQ(d.stringForKey("currentskin"), "dark");
  EXPECT_EQ(d.arrayForKey("userkits").at(0).intFor("shapetype"), 2);
  EXPECT_EQ(d.dataForKey("MidiMapKey").size(), 2u);
  EXPECT_EQ(d.integerForKey("currentskin", -1), -1);  // wrong kind reads as missing
  EXPECT_EQ(d.integerForKey("absent", 4), 4);
}

TEST_F(UserDefaultsTest, RemovingAndRegisteredDefaults) {
  auto& d = UserDefaults::standard();
  d.registerDefaults({{"hasCountdown", Value(true)}});
  EXPECT_TRUE(d.boolForKey("hasCountdown"));
  d.setBool("hasCountdown", false);
  EXPECT_FALSE(d.boolForKey("hasCountdown", true));
  d.removeObjectForKey("hasCountdown");
  EXPECT_TRUE(d.boolForKey("hasCountdown"));  // back to the registered value
  d.setObject("x", 1);
  d.setObject("x", Value());  // storing null removes
  EXPECT_TRUE(d.objectForKey("x").isNull());
  ASSERT_TRUE(d.synchronize());
  relaunch();
  EXPECT_FALSE(d.boolForKey("hasCountdown"));  // registered values are not stored
}

TEST_F(UserDefaultsTest, ACrashBeforeTheRenameLeavesTheOldFileIntact) {
  auto& d = UserDefaults::standard();
  d.setInteger("rateitcount", 1);
  ASSERT_TRUE(d.synchronize());
  d.setInteger("rateitcount", 2);
  const std::string tempSeen = saveThatDiesBeforeItsRename();
  EXPECT_TRUE(std::filesystem::exists(tempSeen));  // the half-done write stays as a hidden temporary
  EXPECT_EQ(std::filesystem::path(tempSeen).parent_path(), std::filesystem::path(tarvo::AppPaths::config()));
  relaunch();
  EXPECT_EQ(d.integerForKey("rateitcount"), 1);
  EXPECT_FALSE(std::filesystem::exists(tempSeen));  // cleared on load
  // The next save replaces the file whole.
  d.setInteger("rateitcount", 3);
  ASSERT_TRUE(d.synchronize());
  relaunch();
  EXPECT_EQ(d.integerForKey("rateitcount"), 3);
}

// The damaged file is kept for inspection and a fresh one saved. Settings that
// are a link into the user's own folder (a dotfiles manager's) stay that link:
// a copy of the damage is kept beside it, and the save goes to the linked file.
TEST_F(UserDefaultsTest, ACorruptFileIsKeptAsideAndNeverSilentlyReplaced) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link to the settings" : "the settings file");
    relaunch();
    std::filesystem::remove_all(tarvo::AppPaths::config());
    ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
    const std::string dotfiles = tarvo::AppPaths::config() + "/../dotfiles";
    const std::string real = dotfiles + "/tarvo-defaults.plist";
    std::filesystem::remove_all(dotfiles);
    std::filesystem::create_directories(dotfiles);
    std::vector<uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
    if (linked) {
      tarvo::testing::writeBytes(real, garbage);
      std::filesystem::create_symlink(real, UserDefaults::path());
    } else {
      tarvo::testing::writeBytes(UserDefaults::path(), garbage);
    }
    auto& d = UserDefaults::standard();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(d.integerForKey("songnumberinc", 7), 7);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("damaged"), std::string::npos) << log;
    std::string aside;
    for (const auto& name : filesInConfig())
      if (name.rfind("defaults.plist.corrupt-", 0) == 0) aside = name;
    ASSERT_FALSE(aside.empty());
    std::vector<uint8_t> kept;
    ASSERT_TRUE(AtomicFile::readAll(tarvo::AppPaths::config() + "/" + aside, kept));
    EXPECT_EQ(kept, garbage);
    d.setInteger("songnumberinc", 8);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(std::filesystem::is_symlink(UserDefaults::path()), linked);
    if (linked) {
      std::vector<uint8_t> saved;
      ASSERT_TRUE(AtomicFile::readAll(real, saved));
      EXPECT_NE(saved, garbage);
    }
    relaunch();
    EXPECT_EQ(d.integerForKey("songnumberinc"), 8);
    std::filesystem::remove_all(dotfiles);
  }
}

// Settings set up by hand in the XML form: read and kept, then saved back in
// the binary form, every kind as its binary twin reads.
TEST_F(UserDefaultsTest, AnXmlFileIsReadAndKeptInBinary) {
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "  <key>cloudstorageappkey</key><string>abc123 é</string>\n"
      "  <key>orientation</key><integer>3</integer>\n"
      "  <key>offset</key><integer>-2</integer>\n"
      "  <key>volume</key><real>0.5</real>\n"
      "  <key>on</key><true/>\n"
      "  <key>blob</key><data>AQI=</data>\n"
      "  <key>list</key><array><string>a</string><dict><key>n</key><integer>1</integer></dict></array>\n"
      "</dict>\n</plist>\n";
  tarvo::testing::writeBytes(UserDefaults::path(), std::vector<uint8_t>(xml.begin(), xml.end()));
  auto& d = UserDefaults::standard();
  const auto check = [&] {
    EXPECT_EQ(d.stringForKey("cloudstorageappkey"), "abc123 é");
    EXPECT_EQ(d.integerForKey("orientation"), 3);
    EXPECT_EQ(d.integerForKey("offset"), -2);
    EXPECT_EQ(d.doubleForKey("volume"), 0.5);
    EXPECT_TRUE(d.boolForKey("on"));
    EXPECT_EQ(d.dataForKey("blob"), (std::vector<uint8_t>{1, 2}));
    ASSERT_EQ(d.arrayForKey("list").size(), 2u);
    EXPECT_EQ(d.arrayForKey("list").at(1).intFor("n"), 1);
  };
  check();
  EXPECT_EQ(filesInConfig(), std::vector<std::string>{"defaults.plist"});  // nothing moved aside
  ASSERT_TRUE(d.synchronize());
  std::vector<uint8_t> saved;
  ASSERT_TRUE(AtomicFile::readAll(UserDefaults::path(), saved));
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), "bplist00");
  relaunch();
  check();
}

// The command that sets one key, as the README prints it: run in a home of
// the test's, it writes ~/.config/tarvo/defaults.plist, where the app looks
// when neither TARVO_HOME nor XDG_CONFIG_HOME is set. On no settings file and
// on one the app wrote, the app reads the key and the others stay.
TEST_F(UserDefaultsTest, TheReadmeCommandSetsAKey) {
  if (!tarvo::testing::havePython()) GTEST_SKIP() << "python3 not available";
  std::ifstream readme(std::string(TARVO_TESTS_DIR) + "/../README.md");
  std::string command, line;
  while (command.empty() && std::getline(readme, line))
    if (line.rfind("    python3 -c ", 0) == 0) command = line.substr(4);
  ASSERT_FALSE(command.empty()) << "no settings command in the README";
  ASSERT_NE(command.find(" ~/.config/tarvo/defaults.plist cloudstorageappkey YOUR-KEY"), std::string::npos)
      << command;
  // HOME and XDG_CONFIG_HOME as they were, whatever the test's end.
  struct Environment {
    std::optional<std::string> home, config;
    static std::optional<std::string> get(const char* name) {
      const char* v = std::getenv(name);
      return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v) {
      if (v)
        setenv(name, v->c_str(), 1);
      else
        unsetenv(name);
    }
    Environment() : home(get("HOME")), config(get("XDG_CONFIG_HOME")) {}
    ~Environment() {
      put("HOME", home);
      put("XDG_CONFIG_HOME", config);
      tarvo::AppPaths::resetForTests();
    }
  } environment;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("TARVO_HOME");
  tarvo::AppPaths::resetForTests();
  relaunch();
  ASSERT_EQ(UserDefaults::path(), home.path() + "/.config/tarvo/defaults.plist");

  auto& d = UserDefaults::standard();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(d.stringForKey("cloudstorageappkey"), "YOUR-KEY");
  d.setString("cloudstorageappkey", "old");
  d.setString("urlscheme", "db-abc123");
  d.setInteger("songnumberinc", 4);
  ASSERT_TRUE(d.synchronize());
  ASSERT_EQ(std::system(command.c_str()), 0);
  relaunch();
  EXPECT_EQ(d.stringForKey("cloudstorageappkey"), "YOUR-KEY");
  EXPECT_EQ(d.stringForKey("urlscheme"), "db-abc123");
  EXPECT_EQ(d.integerForKey("songnumberinc"), 4);
}

// A file nested deeper than any settings file: refused and kept aside, as damage.
TEST_F(UserDefaultsTest, AnXmlFileNestedTooDeeplyIsKeptAside) {
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
  for (int i = 0; i < 300000; ++i) xml += "<array>";
  for (int i = 0; i < 300000; ++i) xml += "</array>";
  xml += "</dict></plist>";
  tarvo::testing::writeBytes(UserDefaults::path(), std::vector<uint8_t>(xml.begin(), xml.end()));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(UserDefaults::standard().objectForKey("a").isNull());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("nested too deeply"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(UserDefaults::path()));
}

// Files the XML reader's bounds refuse before parsing (libxml2 took a minute
// over the first): damage, kept aside as a file that does not parse is.
TEST_F(UserDefaultsTest, AnXmlFileBeyondTheReadersBoundsIsKeptAside) {
  std::string attributes;
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
  const std::pair<const char*, std::string> cases[] = {
      {"more attributes",
       "<plist version=\"1.0\"" + attributes + "><dict><key>a</key><true/></dict></plist>"},
      {"a text longer",
       "<plist><dict><key>a</key><string>" + std::string(size_t{2} << 20, 'x') + "</string></dict></plist>"},
  };
  for (const auto& [said, xml] : cases) {
    SCOPED_TRACE(said);
    relaunch();
    std::filesystem::remove_all(tarvo::AppPaths::config());
    ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
    tarvo::testing::writeBytes(UserDefaults::path(), std::vector<uint8_t>(xml.begin(), xml.end()));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(UserDefaults::standard().objectForKey("a").isNull());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_TRUE(UserDefaults::standard().lostStoredSettings());
    EXPECT_FALSE(std::filesystem::exists(UserDefaults::path()));
    EXPECT_EQ(filesInConfig().size(), 1u) << "kept aside";
  }
}

TEST_F(UserDefaultsTest, AFileWhoseTopIsNotADictionaryIsKeptAside) {
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
  tarvo::testing::writeBytes(UserDefaults::path(), tarvo::BinaryPlist::write(Value::array().append(1)));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(UserDefaults::standard().objectForKey("a").isNull());
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(UserDefaults::path()));
  EXPECT_EQ(filesInConfig().size(), 1u);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsNeverWrittenOver) {
  // A folder where the file should be: it exists but cannot be read as a file.
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(UserDefaults::path()));
  auto& d = UserDefaults::standard();
  ::testing::internal::CaptureStderr();
  d.setInteger("a", 1);
  EXPECT_FALSE(d.synchronize());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::is_directory(UserDefaults::path()));
}

#include <sys/stat.h>

// A FIFO or an endless device where the settings file should be is refused
// without waiting or reading: the app starts with empty settings and leaves it there.
TEST_F(UserDefaultsTest, ASettingsEntryThatIsNotARegularFileIsRefusedUnread) {
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
  for (const char* kind : {"fifo", "device"}) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(UserDefaults::path());
    if (std::string(kind) == "fifo")
      ASSERT_EQ(::mkfifo(UserDefaults::path().c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/dev/zero", UserDefaults::path());
    relaunch();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(UserDefaults::standard().objectForKey("a").isNull());
    UserDefaults::standard().setInteger("a", 1);
    EXPECT_FALSE(UserDefaults::standard().synchronize());
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::is_regular_file(UserDefaults::path()));
  }
}

// Settings kept in a dotfiles folder and linked in: a save interrupted before
// its rename leaves its temporary beside the linked file, marked as the app's;
// the next start does not look for it there (the folder is the user's), and
// the next save goes through the link, which stays.
TEST_F(UserDefaultsTest, ACrashedSaveThroughALinkLeavesTheLinkedFolderAlone) {
  tarvo::testing::TempFolder dotfiles;
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
  auto& d = UserDefaults::standard();
  d.setInteger("rateitcount", 1);
  ASSERT_TRUE(d.synchronize());
  std::filesystem::rename(UserDefaults::path(), dotfiles.file("tarvo.plist"));
  std::filesystem::create_symlink(dotfiles.file("tarvo.plist"), UserDefaults::path());
  relaunch();
  d.setInteger("rateitcount", 2);
  const std::string tempSeen = saveThatDiesBeforeItsRename();
  EXPECT_EQ(std::filesystem::path(tempSeen).parent_path(), std::filesystem::path(dotfiles.path()));
  EXPECT_NE(std::filesystem::path(tempSeen).filename().string().find(".tarvo-tmp-"), std::string::npos)
      << tempSeen;
  relaunch();
  EXPECT_EQ(d.integerForKey("rateitcount"), 1);
  EXPECT_TRUE(std::filesystem::exists(tempSeen));
  d.setInteger("rateitcount", 3);
  ASSERT_TRUE(d.synchronize());
  relaunch();
  EXPECT_EQ(d.integerForKey("rateitcount"), 3);
  EXPECT_TRUE(std::filesystem::is_symlink(UserDefaults::path()));
}

// Files of the user's beside the settings whose names look like temporaries
// of the settings file stay, whatever they hold (a `cp -p` copy of the
// settings is the settings as the app writes them), whether the settings are a
// plain file in their folder or a link into a dotfiles folder; of the app's
// own killed saves (marked), the ones in its settings folder go.
TEST_F(UserDefaultsTest, TheUsersLookAlikeFilesBesideTheSettingsStay) {
  namespace fs = std::filesystem;
  Value settings = Value::dictionary();
  settings.set("rateitcount", Value(7LL));
  const std::vector<uint8_t> appBytes = tarvo::BinaryPlist::write(settings);
  struct LookAlike {
    const char* name;
    std::function<void(const std::string& at)> make;
  };
  auto text = [](const char* t) { return [t](const std::string& at) { std::ofstream(at) << t; }; };
  const std::string xml =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1</integer></dict></plist>";
  const LookAlike lookAlikes[] = {
      {".defaults.plist.backup", text("my backup")},
      {".defaults.plist.bak001", [&](const std::string& at) { tarvo::testing::writeBytes(at, appBytes); }},
      {".defaults.plist.0ld3r1", [&](const std::string& at) { tarvo::testing::writeBytes(at, appBytes); }},
      {".defaults.plist.old-01", text("an old copy")},
      {".defaults.plist.v2copy", [&](const std::string& at) { std::ofstream(at) << xml; }},
      {".defaults.plist.array1",
       [](const std::string& at) {
         tarvo::testing::writeBytes(at, tarvo::BinaryPlist::write(Value::array()));
       }},
      {".defaults.plist.tarvo-tmp-Lnk123",
       [](const std::string& at) {
         std::ofstream(at + ".target") << "their file";
         fs::create_symlink(at + ".target", at);
       }},
      {".defaults.plist.Dir123", [](const std::string& at) { fs::create_directories(at + "/inside"); }},
  };
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "settings linked into a dotfiles folder" : "settings in their folder");
    tarvo::testing::TempFolder dotfiles;
    fs::remove_all(tarvo::AppPaths::config());
    ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
    const std::string folder = linked ? dotfiles.path() : tarvo::AppPaths::config();
    tarvo::testing::writeBytes(folder + "/defaults.plist", appBytes);
    if (linked) fs::create_symlink(folder + "/defaults.plist", UserDefaults::path());
    for (const LookAlike& l : lookAlikes) l.make(folder + "/" + l.name);
    // The app's own killed save: in a folder the app does not own, it stays too.
    tarvo::testing::writeBytes(folder + "/.defaults.plist.tarvo-tmp-Mark3d", appBytes);
    std::map<std::string, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      before[e.path().string()] = e.is_symlink() ? "link" : e.is_regular_file() ? "file" : "folder";

    relaunch();
    EXPECT_EQ(UserDefaults::standard().integerForKey("rateitcount"), 7);

    std::map<std::string, std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      after[e.path().string()] = e.is_symlink() ? "link" : e.is_regular_file() ? "file" : "folder";
    for (const LookAlike& l : lookAlikes) {
      SCOPED_TRACE(l.name);
      EXPECT_TRUE(after.count(folder + "/" + l.name)) << "removed";
    }
    EXPECT_EQ(tarvo::testing::readText(folder + "/.defaults.plist.backup"), "my backup");
    EXPECT_EQ(tarvo::testing::readText(folder + "/.defaults.plist.v2copy"), xml);
    EXPECT_EQ(tarvo::testing::readText(folder + "/.defaults.plist.tarvo-tmp-Lnk123.target"), "their file");
    EXPECT_TRUE(fs::exists(folder + "/.defaults.plist.Dir123/inside"));
    EXPECT_EQ(tarvo::testing::readText(folder + "/.defaults.plist.bak001"),
              std::string(appBytes.begin(), appBytes.end()));
    EXPECT_EQ(fs::exists(folder + "/.defaults.plist.tarvo-tmp-Mark3d"), linked);
    if (linked) {
      EXPECT_EQ(after, before);
    }
  }
}

// A settings file linked in from elsewhere is kept wherever the user may
// write it: a link made before its target gets it; a file of theirs in a
// folder they cannot write is written in place (the same file, synced), never
// another user's file, though anybody may write it. Settings that cannot be
// written at all say why. Run as a user that permissions bind: the
// test's own, or, for root, nobody (uid 65534) in a child process.
TEST_F(UserDefaultsTest, SettingsBehindALinkAreKeptWhereverTheUserMayWriteThem) {
  namespace fs = std::filesystem;
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();
  const gid_t group = root ? 65534 : getegid();
  struct Case {
    const char* what;
    bool folderWritable;  // the dotfiles folder
    bool fileThere, fileWritable;
    bool folderThere;
    bool kept;
    bool theirs = false;  // the file is another user's, open to all (root makes it)
  };
  const Case cases[] = {
      {"a link made before its target", true, false, false, true, true},
      {"a link to a file the user may write in a folder they cannot", false, true, true, true, true},
      {"a link to a file nobody may write", false, true, false, true, false},
      {"a link into a folder that is not there", true, false, false, false, false},
      {"a link to another user's file that anybody may write", false, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.theirs && !root) continue;
    // Everything where that user can reach it: a home of theirs, a dotfiles folder.
    tarvo::testing::TempFolder top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const std::string userHome = top.file("home"), dotfiles = top.file("dotfiles");
    const std::string config = userHome + "/config";
    fs::create_directories(config);
    if (c.folderThere) fs::create_directories(dotfiles);
    const std::string target = dotfiles + "/defaults.plist";
    if (c.fileThere) {
      Value old = Value::dictionary();
      old.set("rateitcount", Value(4LL));
      tarvo::testing::writeBytes(target, tarvo::BinaryPlist::write(old));
      ASSERT_EQ(::chmod(target.c_str(), c.theirs ? 0666 : c.fileWritable ? 0600 : 0400), 0);
    }
    fs::create_symlink(target, config + "/defaults.plist");
    if (root) {
      for (const std::string& p : {userHome, config, config + "/defaults.plist"})
        ASSERT_EQ(::lchown(p.c_str(), user, group), 0);
      if (c.folderThere && c.folderWritable) {
        ASSERT_EQ(::chown(dotfiles.c_str(), user, group), 0);
      }
      if (c.fileThere && !c.theirs) {
        ASSERT_EQ(::chown(target.c_str(), user, group), 0);
      }
    }
    if (c.folderThere && !c.folderWritable) {
      ASSERT_EQ(::chmod(dotfiles.c_str(), 0555), 0);
    }
    struct stat old {};
    ::stat(target.c_str(), &old);
    const std::string oldBytes = tarvo::testing::readText(target);

    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (root && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) _exit(10);
      if (::access(config.c_str(), W_OK | X_OK) != 0) _exit(20);
      ::setenv("TARVO_HOME", userHome.c_str(), 1);
      tarvo::AppPaths::resetForTests();
      UserDefaults::resetForTests();
      UserDefaults& d = UserDefaults::standard();
      d.setInteger("rateitcount", 5);
      const bool saved = d.synchronize();
      if (saved != c.kept) _exit(11);
      if (!saved && d.saveFailure().empty()) _exit(12);
      if (saved && !d.saveFailure().empty()) _exit(13);
      UserDefaults::resetForTests();
      if (saved && d.integerForKey("rateitcount") != 5) _exit(14);
      _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 20) {
      ::chmod(dotfiles.c_str(), 0755);
      GTEST_SKIP() << "uid " << user << " cannot reach the system's temporary folder " << top.path();
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: no such user, 11: kept or not, 12/13: the failure said, 14: read back";
    EXPECT_TRUE(fs::is_symlink(config + "/defaults.plist")) << "the link stays";
    struct stat now {};
    const bool there = ::stat(target.c_str(), &now) == 0;
    EXPECT_EQ(there, c.kept || c.fileThere);
    if (c.kept && c.fileThere) {
      EXPECT_EQ(now.st_ino, old.st_ino) << "written in place";
    }
    if (!c.kept && c.fileThere) {
      EXPECT_EQ(tarvo::testing::readText(target), oldBytes) << "nothing written into it";
      EXPECT_EQ(now.st_mode, old.st_mode);
    }
    if (c.folderThere) {
      for (const auto& e : fs::directory_iterator(dotfiles))
        EXPECT_EQ(e.path().filename(), "defaults.plist") << "nothing else is left there";
    }
    if (c.folderThere) ::chmod(dotfiles.c_str(), 0755);
  }
}
