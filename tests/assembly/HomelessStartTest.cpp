// The real `tarvo` program started where it has no home folder of its own (a
// service of a user the password database does not know, with HOME empty and
// XDG values that are not absolute), or where its home belongs to another
// user: it says why on the terminal and ends (status 1) without reading or
// writing anything, neither there nor in a shared folder.
#include <gtest/gtest.h>
#include <link.h>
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

// The program and the libraries of this build that it loads (this test program
// loads them all), put in `folder` where any user can read them: the build may
// sit in a folder other users cannot enter. Hard links where the files are
// readable by all, else copies. Returns the program's path; empty, with the
// reason in *why, when they could not be put there.
std::string programReadableByAll(const std::string& folder, std::string* why) {
  std::vector<fs::path> files = {TARVO_APP_PATH};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.rfind(std::string(TARVO_BINARY_DIR) + "/", 0) == 0)
          static_cast<std::vector<fs::path>*>(out)->push_back(path);
        return 0;
      },
      &files);
  for (const fs::path& file : files) {
    const fs::path to = fs::path(folder) / file.filename();
    std::error_code ec;
    const fs::perms all = fs::perms::others_read | fs::perms::others_exec;
    if ((fs::status(file, ec).permissions() & all) != all || (fs::create_hard_link(file, to, ec), ec)) {
      fs::remove(to, ec);
      if (!fs::copy_file(file, to, ec) || (fs::permissions(to, fs::perms(0755), ec), ec)) {
        *why = "could not copy " + file.string() + " to " + to.string() + ": " + ec.message();
        return {};
      }
    }
  }
  return folder + "/" + fs::path(TARVO_APP_PATH).filename().string();
}

TEST(HomelessStart, EndsSayingWhyAndTouchesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start the app as another user or give folders away";
  const uid_t nobody = unknownUser();
  ASSERT_NE(nobody, 0u);
  char programTmpl[] = "/tmp/tarvo_homeless_program_XXXXXX";
  ASSERT_NE(mkdtemp(programTmpl), nullptr);
  struct Removed {
    std::string dir;
    ~Removed() { fs::remove_all(dir); }
  } programFolder{programTmpl};
  ASSERT_EQ(chmod(programTmpl, 0755), 0);
  std::string why;
  const std::string program = programReadableByAll(programTmpl, &why);
  if (program.empty()) GTEST_SKIP() << "the program cannot be put where another user can run it: " << why;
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
      env.insert(env.end(), {"HOME=", "XDG_CONFIG_HOME=shared/.config", "XDG_DATA_HOME=shared/.local/share",
                             "LD_LIBRARY_PATH=" + std::string(programTmpl)});
      through = {"setpriv", "--reuid=" + std::to_string(nobody), "--regid=" + std::to_string(nobody),
                 "--clear-groups"};
    } else {
      env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    }
    const std::string output = dir + "/output";
    fs::create_directories(output);
    {
      AppProcess app(output, {"--headless", "--quit-after", "1"}, env, dir, through, program);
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
