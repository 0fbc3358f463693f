// The real `tarvo` program started as a user for whom a folder of the app's
// own cannot be read: a data folder or Documents folder left by an earlier
// run as root (`sudo tarvo`), or a home kept by `sudo -u` that the user
// cannot enter. The start runs to its first frame and ends normally (no
// uncaught exception: it used to abort with status 134), and says in the
// window which folder it cannot use (the songs folder and their pictures'
// folder among them).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembly/AppProcess.h"
#include "assembly/ProgramReadableByAll.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 65534;

TEST(UnreadableFolderStart, RunsAndSaysWhichFolderItCannotUse) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root can leave a folder another user cannot read, and run as that user";
  char tmpl[] = "/tmp/tarvo_unreadable_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct Removed {
    std::string dir;
    ~Removed() { fs::remove_all(dir); }
  } removed{dir};
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  fs::create_directories(dir + "/app");
  std::string why;
  const std::string app = programAndBundleReadableByAll(dir + "/app", &why);
  if (app.empty()) GTEST_SKIP() << "the program cannot be put where another user can run it: " << why;

  struct Case {
    const char* name;
    const char* home;  // under dir, the user's
    // Made by root, 0700, under the home (the first one is the home itself for "").
    std::vector<std::string> rootsFolders;
    const char* unusable;  // as the window names it
  };
  const Case cases[] = {
      {"a data folder left by a run as root",
       "home1",
       {"/.local/share/tarvo", "/.local/share/tarvo/Documents"},
       "~/.local/share/tarvo"},
      {"a Documents folder left by a run as root",
       "home2",
       {"/.local/share/tarvo/Documents"},
       "~/.local/share/tarvo/Documents"},
      {"a home kept by sudo -u that the user cannot enter", "home3", {""}, "~"},
      // The home page showed no song, and nothing said why.
      {"a songs folder left by a run as root",
       "home4",
       {"/.local/share/tarvo/Documents/.data/tarvo"},
       "~/.local/share/tarvo/Documents/.data/tarvo"},
      {"a song pictures folder left by a run as root",
       "home5",
       {"/.local/share/tarvo/Documents/.data/screenshot"},
       "~/.local/share/tarvo/Documents/.data/screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = dir + "/" + c.home;
    fs::create_directories(home + "/.local/share/tarvo");
    for (const std::string& f :
         {home, home + "/.local", home + "/.local/share", home + "/.local/share/tarvo"})
      ASSERT_EQ(chown(f.c_str(), kUser, kUser), 0);
    for (const std::string& f : c.rootsFolders) {
      // The folders above it that are not there yet are the user's, as the app makes them.
      for (fs::path above = home; const fs::path& name : fs::path(f).parent_path().relative_path()) {
        above /= name;
        if (fs::create_directory(above)) {
          ASSERT_EQ(chown(above.c_str(), kUser, kUser), 0);
        }
      }
      fs::create_directories(home + f);
      ASSERT_EQ(chown((home + f).c_str(), 0, 0), 0);
      ASSERT_EQ(chmod((home + f).c_str(), 0700), 0);
    }
    const std::string output = dir + "/output-" + c.home, tmp = dir + "/tmp-" + c.home;
    fs::create_directories(output);
    fs::create_directories(tmp);
    ASSERT_EQ(chown(tmp.c_str(), kUser, kUser), 0);
    const std::vector<std::string> env = {"TARVO_HOME",
                                          "XDG_CONFIG_HOME",
                                          "XDG_DATA_HOME",
                                          "XDG_RUNTIME_DIR",
                                          "HOME=" + home,
                                          "TMPDIR=" + tmp,
                                          "SDL_AUDIODRIVER=dummy",
                                          "SDL_VIDEODRIVER=dummy",
                                          "TARVO_VERBOSE=1",
                                          "TARVO_RESOURCES=" + dir + "/app/resources",
                                          "LD_LIBRARY_PATH=" + dir + "/app",
                                          leakOptionsReadableByAll(dir + "/app"),
                                          "JACK_DEFAULT_SERVER=tarvo-none-" + std::to_string(getpid())};
    const std::vector<std::string> through = {"setpriv", "--reuid=" + std::to_string(kUser),
                                              "--regid=" + std::to_string(kUser), "--clear-groups"};
    AppProcess run(output, {"--headless", "--quit-after", "1"}, env, dir, through, app);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.waitForExit(), 0) << run.err();
    EXPECT_NE(run.out().find("first frame presented"), std::string::npos) << run.out() << run.err();
    EXPECT_NE(run.err().find(std::string("alert:  / Tarvo cannot use the folder ") + c.unusable + " ("),
              std::string::npos)
        << run.err();
    EXPECT_EQ(run.err().find("filesystem_error"), std::string::npos) << run.err();
  }
}

}  // namespace
