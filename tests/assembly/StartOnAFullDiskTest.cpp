// The real `tarvo` program started on a full disk: its home, /tmp, /var/tmp
// and the user's own TMPDIR all lie on one small volume (a tmpfs mounted over
// /tmp in a mount namespace of the test's own) with neither a free block nor a
// free inode left, so no scratch folder can be made anywhere. The run goes
// without one: a start and a clean quit, as an ordinary user and as root,
// leave every byte of the files in those folders where it was.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../TempFolder.h"
#include "assembly/AppProcess.h"
#include "assembly/ProgramReadableByAll.h"
#include "assembly/SeasonedSettings.h"

namespace full_disk_start {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A user id the password database does not know.
uid_t strangerId() {
  for (uid_t uid = 61100; uid < 61200; ++uid)
    if (!getpwuid(uid)) return uid;
  return 0;
}

// Run in the namespace from the test's folder (its working folder, which
// stays reachable by relative paths once /tmp is covered): covers /tmp with
// the small volume, puts /var/tmp, another user's file, the user's files,
// home and TMPDIR on it, fills it with the user's files (a user's own files
// fill their disk), lists every file with its bytes' sum, runs the program
// ("$@"), and lists them again.
const char* const kScript = R"(set -e
user=$1; shift
mount -t tmpfs -o size=4m,nr_inodes=400,mode=1777 tarvo-full /tmp
echo "another user's file" > /tmp/others.txt
chown 0:0 /tmp/others.txt
mkdir -m 1777 /tmp/var-tmp
mount --bind /tmp/var-tmp /var/tmp
mkdir -p /tmp/notes /tmp/usertmp/work /tmp/var-tmp/kept /tmp/filler
echo "the user's draft" > /tmp/draft.txt
echo "a folder of the user's" > /tmp/notes/todo.txt
echo "the user's scratch" > /tmp/usertmp/work/scratch.bin
echo "a long-lived file" > /tmp/var-tmp/kept/file
cp -a home /tmp/home
dd if=/dev/zero of=/tmp/filler/blocks bs=64k 2>/dev/null || true
(cd /tmp/filler && seq 1 1000 | xargs touch 2>/dev/null) || true
chown -R "$user:$user" /tmp/draft.txt /tmp/notes /tmp/usertmp /tmp/var-tmp/kept /tmp/home /tmp/filler
list() { find /tmp -path /tmp/filler -prune -o -path /tmp/home -prune -o -type f -print | sort | xargs sha256sum; }
list > before.txt
set +e
"$@"
status=$?
list > after.txt
mkdir /tmp/can-it 2>/dev/null && echo "the volume had room" > roomy.txt
exit $status
)";

struct Case {
  const char* name;
  bool asUser;      // else as root
  bool userTmpdir;  // TMPDIR is the user's folder on the volume, else unset
};

TEST(StartOnAFullDisk, LeavesEveryFileInTheSharedFoldersWhereItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "only root mounts the full volume";
  const uid_t stranger = strangerId();
  ASSERT_NE(stranger, 0u);
  const Case cases[] = {
      {"as a user, no TMPDIR", true, false},
      {"as a user, TMPDIR on the full disk", true, true},
      {"as root, no TMPDIR", false, false},
      {"as root, TMPDIR on the full disk", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarvo::testing::TempFolder folder("tarvo-full-disk");
    const std::string dir = folder.path();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    writeSeasonedSettings(dir + "/home");
    std::vector<std::string> env = {"TARVO_HOME=/tmp/home",
                                    "HOME=/tmp/home",
                                    c.userTmpdir ? "TMPDIR=/tmp/usertmp" : "TMPDIR",
                                    "XDG_CONFIG_HOME",
                                    "XDG_DATA_HOME",
                                    "SDL_AUDIODRIVER=dummy",
                                    "SDL_VIDEODRIVER=dummy",
                                    "JACK_DEFAULT_SERVER=tarvo-none-" + std::to_string(getpid())};
    const std::string user = c.asUser ? std::to_string(stranger) : "0";
    std::vector<std::string> through = {"unshare", "--mount", "--propagation", "private", "sh", "-c", kScript,
                                        "sh",      user};
    // The program and its bundle in the test's folder, reached from there by
    // relative paths: the covered /tmp hides the folder's name, and may hide
    // the build's too.
    fs::create_directories(dir + "/program");
    ASSERT_EQ(chmod((dir + "/program").c_str(), 0755), 0);
    std::string why;
    if (programAndBundleReadableByAll(dir + "/program", &why).empty())
      GTEST_SKIP() << "the program cannot be put where another user can run it: " << why;
    const std::string program = "program/" + fs::path(TARVO_APP_PATH).filename().string();
    env.insert(env.end(), {"TARVO_RESOURCES=program/resources", "LD_LIBRARY_PATH=program"});
    std::string leaks = leakOptionsReadableByAll(dir + "/program");
    for (size_t at; (at = leaks.find(dir + "/")) != std::string::npos;) leaks.erase(at, dir.size() + 1);
    if (!leaks.empty()) env.push_back(leaks);
    if (c.asUser)
      through.insert(through.end(), {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"});
    const std::string output = dir + "/output";
    fs::create_directories(output);
    AppProcess app(output, {"--headless", "--quit-after", "2"}, env, dir, through, program);
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitForExit(), 0) << app.out() << app.err();
    const std::string before = readFile(dir + "/before.txt");
    EXPECT_NE(before.find("/tmp/draft.txt"), std::string::npos) << before << app.err();
    EXPECT_NE(before.find("/tmp/usertmp/work/scratch.bin"), std::string::npos) << before;
    EXPECT_EQ(readFile(dir + "/after.txt"), before) << app.err();
    EXPECT_FALSE(fs::exists(dir + "/roomy.txt")) << "the volume was not full";
  }
}

}  // namespace full_disk_start
