// The real `tarvo` program started where it has no home folder of its own (a
// service of a user the password database does not know, with HOME empty and
// XDG values that are not absolute), or where its home belongs to another
// user: it says why on the terminal and ends (status 1) without reading or
// writing anything, neither there nor in a shared folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FolderContents.h"
#include "assembly/AppProcess.h"

namespace {

namespace fs = std::filesystem;

// A user id the password database does not know, from those left for such use.
uid_t unknownUser() {
  for (uid_t uid = 61000; uid < 61100; ++uid)
    if (!getpwuid(uid)) return uid;
  return 0;
}

TEST(HomelessStart, EndsSayingWhyAndTouchesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start the app as another user or give folders away";
  const uid_t nobody = unknownUser();
  ASSERT_NE(nobody, 0u);
  struct Case {
    const char* name;
    bool asUnknownUser;  // else as this user, with a home another user owns
    const char* said;
  };
  const Case cases[] = {
      {"no HOME and no account home", true, "no home folder"},
      {"a home of another user", false, "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char tmpl[] = "/tmp/tarvo_homeless_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // What a home-less start used to take: settings planted in a shared folder
    // (the relative XDG values name folders under the working folder).
    const std::string shared = dir + "/shared";
    fs::create_directories(shared + "/.config/tarvo");
    fs::create_directories(shared + "/.local/share/tarvo/Documents");
    { std::ofstream(shared + "/.config/tarvo/defaults.plist") << "<?xml version=\"1.0\"?>"; }
    const std::string home = dir + "/home";
    fs::create_directories(home + "/.config");
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    const std::vector<std::string> before = folderContents(dir);

    std::vector<std::string> env = {"TARVO_HOME", "TMPDIR=" + shared, "SDL_AUDIODRIVER=dummy",
                                    "SDL_VIDEODRIVER=dummy", "JACK_DEFAULT_SERVER=tarvo-none"};
    std::vector<std::string> through;
    if (c.asUnknownUser) {
      env.insert(env.end(), {"HOME=", "XDG_CONFIG_HOME=shared/.config", "XDG_DATA_HOME=shared/.local/share"});
      through = {"setpriv", "--reuid=" + std::to_string(nobody), "--regid=" + std::to_string(nobody),
                 "--clear-groups"};
    } else {
      env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    }
    const std::string output = dir + "/output";
    fs::create_directories(output);
    {
      AppProcess app(output, {"--headless", "--quit-after", "1"}, env, dir, through);
      ASSERT_TRUE(app.started());
      EXPECT_EQ(app.waitForExit(), 1) << app.out() << app.err();
      EXPECT_NE(app.err().find(c.said), std::string::npos) << app.err();
      EXPECT_EQ(app.out().find("Documents:"), std::string::npos) << app.out();
    }
    fs::remove_all(output);
    EXPECT_EQ(folderContents(dir), before) << "nothing read or written";
    fs::remove_all(dir);
  }
}

}  // namespace
