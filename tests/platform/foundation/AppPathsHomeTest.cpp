// Where the settings and songs go however the environment is set up: no HOME
// (a service, cron, `env -i`), relative XDG values, folders of another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FolderContents.h"
#include "TestFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/UserDirs.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Sets the variables for one case (nullptr: unset) and puts every one back at the end.
class Environment {
 public:
  // The constructor saves and the destructor restores exactly these variables, so a test that sets
  // another one has to add it here.
  static constexpr const char* kNames[] = {"HOME", "TARVO_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                           "TMPDIR"};
  // Copies each value, since a pointer from getenv may not survive a later setenv. A variable that
  // is not set is kept as nullopt, apart from one that is empty.
  Environment() {
    for (const char* n : kNames) {
      const char* v = std::getenv(n);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // The reset comes last, once the variables are back and the test's account home is withdrawn, so
  // that it follows every change made here.
  ~Environment() {
    for (size_t i = 0; i < saved_.size(); ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    AppPaths::setAccountHomeForTests(std::nullopt);
    AppPaths::resetForTests();
  }
  // nullptr removes the variable, while "" leaves it set but empty; the cases below use both.
  static void set(const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }

 private:
  // Runs parallel to kNames: entry i is the value kNames[i] had at construction.
  std::vector<std::optional<std::string>> saved_;
};

// Points TMPDIR at the planted folder in each case and offers `account` as the account's home. An
// unset or empty HOME and relative XDG values must all end in paths below `account`; only a set
// HOME or absolute XDG values lead elsewhere.
TEST(AppPathsHome, WithoutHomeTheAccountsHomeIsUsedAndNeverASharedFolder) {
  testing::TempFolder dir;
  const std::string account = dir.file("account");
  // Stands in for /tmp: another user's settings planted where a home-less start used to look.
  const std::string shared = dir.file("tmp");
  fs::create_directories(shared + "/.config/tarvo");
  fs::create_directories(shared + "/.local/share/tarvo/Documents");
  testing::writeBytes(shared + "/.config/tarvo/defaults.plist", {'<', '?', 'x', 'm', 'l'});
  // Taken after the planting and before the first AppPaths call, so the comparison at the end
  // shows what the cases changed.
  const std::vector<std::string> planted = folderContents(shared);

  struct Case {
    const char* name;
    const char* home;
    const char* xdgConfig;
    const char* xdgData;
    std::string config, documents;
  };
  // Seen from the test folder, "tmp/.config" is the planted settings folder, so a relative value
  // used as it stands would lead straight to the planted files.
  const std::string cwdRelative = "tmp/.config", absoluteConfig = dir.file("c"), absoluteData = dir.file("d");
  const Case cases[] = {
      {"HOME unset", nullptr, nullptr, nullptr, account + "/.config/tarvo",
       account + "/.local/share/tarvo/Documents"},
      {"HOME empty", "", nullptr, nullptr, account + "/.config/tarvo",
       account + "/.local/share/tarvo/Documents"},
      {"relative XDG values", "", cwdRelative.c_str(), "tmp/.local/share", account + "/.config/tarvo",
       account + "/.local/share/tarvo/Documents"},
      {"XDG values relative to nothing", nullptr, ".config", ".local/share", account + "/.config/tarvo",
       account + "/.local/share/tarvo/Documents"},
      {"HOME set", dir.path().c_str(), "", "", dir.file(".config/tarvo"),
       dir.file(".local/share/tarvo/Documents")},
      {"absolute XDG values", "", absoluteConfig.c_str(), absoluteData.c_str(), dir.file("c/tarvo"),
       dir.file("d/tarvo/Documents")},
  };
  // The relative values reach the planted folder only while the test folder is the working folder.
  // getcwd(nullptr, 0) allocates the buffer it returns, hence the free below.
  char* was = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Environment env;
    Environment::set("HOME", c.home);
    Environment::set("TARVO_HOME", nullptr);
    Environment::set("XDG_CONFIG_HOME", c.xdgConfig);
    Environment::set("XDG_DATA_HOME", c.xdgData);
    Environment::set("TMPDIR", shared.c_str());
    AppPaths::setAccountHomeForTests(account);
    // Has to follow the variables and the account home, so that the paths asked for below are
    // worked out from this case.
    AppPaths::resetForTests();
    EXPECT_EQ(AppPaths::config(), c.config);
    EXPECT_EQ(AppPaths::documents(), c.documents);
    EXPECT_EQ(AppPaths::unusableReason(), "");
    // An empty HOME counts as unset: both "" and nullptr expect the account's home.
    const std::string home = c.home && *c.home ? std::string(c.home) : account;
    EXPECT_EQ(AppPaths::home(), home);
    // user-dirs.dirs lies directly in the configuration folder, not in its tarvo subfolder. A
    // relative XDG_CONFIG_HOME is passed over here too: ".config" with no HOME gives
    // account/.config/user-dirs.dirs.
    EXPECT_EQ(UserDirs::filePath(),
              (c.xdgConfig && *c.xdgConfig == '/' ? std::string(c.xdgConfig) : home + "/.config") +
                  "/user-dirs.dirs");
    // The run's own temporary folder is made in the data folder, not in the shared one.
    EXPECT_EQ(AppPaths::temporary().rfind(c.documents.substr(0, c.documents.size() - 10), 0), 0u)
        << AppPaths::temporary();
  }
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  ASSERT_EQ(chdir(was), 0);
  std::free(was);
  EXPECT_EQ(folderContents(shared), planted) << "nothing read into or written in the shared folder";
}

// TARVO_HOME lies below a regular file, where no folder can be made, so the run folder has to fall
// back to TMPDIR. It must be a new private folder beside the user's files there, and removing it
// must leave those files as they were.
TEST(AppPathsHome, ARunFolderTheDataFolderCannotHoldIsMadeInTheUsersTemporaryFolderNeverTakingIt) {
  testing::TempFolder dir("users-files");  // a name without the app's mark, as the user's folders have
  // The data folder cannot be made: its home lies under a file.
  testing::writeBytes(dir.file("file"), {'x'});
  const std::string shared = dir.file("tmp");
  fs::create_directories(shared + "/work");
  testing::writeBytes(shared + "/work/draft.txt", {'d'});
  const std::vector<std::string> planted = folderContents(shared);
  Environment env;
  Environment::set("TARVO_HOME", dir.file("file/home").c_str());
  Environment::set("TMPDIR", shared.c_str());
  AppPaths::resetForTests();
  const std::string run = AppPaths::temporary();
  ASSERT_EQ(run.rfind(shared + "/tarvo-run-", 0), 0u) << run;
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path would fail the folder check
  // below.
  ASSERT_EQ(lstat(run.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(AppPaths::temporaryFile("session.wav"), run + "/session.wav");
  EXPECT_FALSE(OwnEntries::removable(shared)) << "the shared folder is never the app's";
  EXPECT_TRUE(OwnEntries::remove(run));
  AppPaths::resetForTests();
  EXPECT_EQ(folderContents(shared), planted);
  EXPECT_EQ(AppPaths::scratchFile("", "userkit_1.wav"), "") << "no folder, no path";
}

// Takes away each source of a home: the variables are unset, the data path is relative and the
// account has no home. config() then gives an empty path, and the reason tells the user what to
// set.
TEST(AppPathsHome, NoHomeAtAllIsRefused) {
  Environment env;
  Environment::set("HOME", nullptr);
  Environment::set("TARVO_HOME", nullptr);
  Environment::set("XDG_CONFIG_HOME", nullptr);
  Environment::set("XDG_DATA_HOME", "relative");
  AppPaths::setAccountHomeForTests("");
  AppPaths::resetForTests();
  EXPECT_EQ(AppPaths::config(), "");
  const std::string why = AppPaths::unusableReason();
  EXPECT_NE(why.find("no home folder"), std::string::npos) << why;
  // Not one that holds files of the user's: the app makes a Documents folder of its own there.
  EXPECT_NE(why.find("TARVO_HOME to a new, empty folder"), std::string::npos) << why;
}

// Gives one folder at a time to another user and expects the reason to name that very folder, even
// when it is only a parent of the settings folder.
TEST(AppPathsHome, AFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  testing::TempFolder dir;
  const uid_t other = 65534;
  struct Case {
    const char* name;
    std::string owned;  // the folder given to the other user
  };
  const std::string home = dir.file("home");
  const Case cases[] = {
      {"the settings folder", home + "/.config/tarvo"},
      {"the folder above the settings folder", home + "/.config"},
      {"the data folder", home + "/.local/share/tarvo"},
      {"the home folder", home},
      {"none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // create_directories leaves existing folders alone, so without this the owner set by one case
    // would carry over into the next.
    fs::remove_all(home);
    fs::create_directories(home + "/.config/tarvo");
    fs::create_directories(home + "/.local/share/tarvo");
    // chown is not recursive: only the named folder changes hands, and those below it stay with
    // root.
    if (!c.owned.empty()) {
      ASSERT_EQ(chown(c.owned.c_str(), other, other), 0);
    }
    Environment env;
    Environment::set("HOME", home.c_str());
    Environment::set("TARVO_HOME", nullptr);
    Environment::set("XDG_CONFIG_HOME", nullptr);
    Environment::set("XDG_DATA_HOME", nullptr);
    AppPaths::resetForTests();
    const std::string why = AppPaths::unusableReason();
    // The same tree with nothing given away must be accepted, which shows that the refusals come
    // from the owner alone.
    if (c.owned.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find("the folder " + c.owned + " belongs to another user"), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace tarvo
