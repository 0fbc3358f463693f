#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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
  std::string tempSeen;
  AtomicFile::setBeforeRenameHookForTests([&](const std::string& temp) {
    tempSeen = temp;
    return false;  // the process "dies" here
  });
  EXPECT_FALSE(d.synchronize());
  AtomicFile::setBeforeRenameHookForTests(nullptr);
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

TEST_F(UserDefaultsTest, ACorruptFileIsKeptAsideAndNeverSilentlyReplaced) {
  ASSERT_TRUE(tarvo::AppPaths::makeFolders(tarvo::AppPaths::config()));
  std::vector<uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  tarvo::testing::writeBytes(UserDefaults::path(), garbage);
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
  relaunch();
  EXPECT_EQ(d.integerForKey("songnumberinc"), 8);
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
