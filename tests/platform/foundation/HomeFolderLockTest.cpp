// The home folder's lock: one holder at a time, the holder's number readable
// by the refused one, and nothing held once the holder is gone — released,
// killed, or a program it started that lives on. Whatever stands at the lock
// file's name (a link, a folder, another user's file) is never written into,
// and a second process is still kept out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/foundation/HomeFolderLock.h"
#include "TestFiles.h"

extern char** environ;

namespace {

using tarvo::HomeFolderLock;
using Outcome = HomeFolderLock::Outcome;

Outcome takeLock(const std::string& folder, std::unique_ptr<HomeFolderLock>& out, long* holder = nullptr) {
  return HomeFolderLock::take(folder, out, holder, nullptr);
}

// A child process that takes the lock, says so through a pipe and waits to be killed.
pid_t childHolding(const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::unique_ptr<HomeFolderLock> lock;
    const char held = takeLock(folder, lock) == Outcome::Held ? 'y' : 'n';
    (void)!write(fds[1], &held, 1);
    for (;;) pause();
  }
  close(fds[1]);
  char held = 'n';
  const bool said = read(fds[0], &held, 1) == 1;
  close(fds[0]);
  if (!said || held != 'y') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// A child process, as user `uid` when it is not this process's, that runs
// `act` and tells its answer through a pipe; it keeps what it took until it
// is killed. `pid` is the child's; '?' when it could not answer.
char childAnswering(uid_t uid, pid_t* pid, const std::function<char()>& act) {
  int fds[2];
  if (pipe(fds) != 0) return '?';
  fflush(nullptr);
  *pid = fork();
  if (*pid == 0) {
    close(fds[0]);
    if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(1);
    const char said = act();
    (void)!write(fds[1], &said, 1);
    for (;;) pause();
  }
  close(fds[1]);
  char said = '?';
  if (*pid < 0 || read(fds[0], &said, 1) != 1) said = '?';
  close(fds[0]);
  return said;
}

// A child process that takes the lock of `folder`, as user `uid`, and tells
// how it went ('H' held, 'I' in use, 'U' unlocked).
char childTaking(const std::string& folder, uid_t uid, pid_t* pid) {
  return childAnswering(uid, pid, [&folder] {
    std::unique_ptr<HomeFolderLock> lock;
    const Outcome o = takeLock(folder, lock);
    (void)lock.release();  // held until the child is killed
    return o == Outcome::Held ? 'H' : o == Outcome::InUse ? 'I' : 'U';
  });
}

void killAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST(HomeFolderLockTest, OneHolderAtATimeAndTheRefusedOneLearnsWho) {
  tarvo::testing::TempFolder dir;
  const std::string config = dir.path() + "/config";  // made by the first take
  std::unique_ptr<HomeFolderLock> first, second;
  ASSERT_EQ(takeLock(config, first), Outcome::Held);
  long holder = 0;
  EXPECT_EQ(takeLock(config, second, &holder), Outcome::InUse);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(holder, static_cast<long>(getpid()));
  first.reset();
  EXPECT_EQ(takeLock(config, second), Outcome::Held);
}

TEST(HomeFolderLockTest, ALockIsGoneWithItsProcessHoweverItEnds) {
  tarvo::testing::TempFolder dir;
  const pid_t pid = childHolding(dir.path());
  ASSERT_GT(pid, 0);
  std::unique_ptr<HomeFolderLock> lock;
  long holder = 0;
  EXPECT_EQ(takeLock(dir.path(), lock, &holder), Outcome::InUse);
  EXPECT_EQ(holder, static_cast<long>(pid));
  killAndReap(pid);  // no chance to release anything
  EXPECT_EQ(takeLock(dir.path(), lock), Outcome::Held);
}

TEST(HomeFolderLockTest, AProgramTheHolderStartedDoesNotHoldIt) {
  tarvo::testing::TempFolder dir;
  std::unique_ptr<HomeFolderLock> lock;
  ASSERT_EQ(takeLock(dir.path(), lock), Outcome::Held);
  // The program says when it runs: the system may still be closing the
  // descriptors it had until then, after the spawn itself has returned.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char shell[] = "/bin/sh", command[] = "-c", script[] = "echo started; exec sleep 600";
  char* argv[] = {shell, command, script, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char started = 0;
  EXPECT_EQ(read(fds[0], &started, 1), 1);
  close(fds[0]);
  lock.reset();
  std::unique_ptr<HomeFolderLock> again;
  EXPECT_EQ(takeLock(dir.path(), again), Outcome::Held);
  killAndReap(pid);
}

TEST(HomeFolderLockTest, AConfigFolderThatCannotBeMadeHoldsNothingAndSaysWhy) {
  tarvo::testing::TempFolder dir;
  tarvo::testing::writeBytes(dir.file("file"), {'x'});  // a file where the folder's parent should be
  std::unique_ptr<HomeFolderLock> lock;
  std::string error;
  EXPECT_EQ(HomeFolderLock::take(dir.file("file") + "/config", lock, nullptr, &error), Outcome::Unlocked);
  EXPECT_EQ(lock, nullptr);
  EXPECT_NE(error.find(HomeFolderLock::kFile), std::string::npos) << error;
}

namespace fs = std::filesystem;

// What stands in the config folder before two copies start, and as whom each runs.
struct LockSetUp {
  const char* name;
  // Prepares `config` (made already) in `dir`; `other` is another user's id.
  void (*prepare)(const std::string& dir, const std::string& config, uid_t other) = nullptr;
  bool firstIsOther = false, secondIsOther = false;
  // Needs root: to give a file to another user, or to run as one.
  bool needsRoot = false;
  bool configIsOthers = false;
};

constexpr uid_t kOtherUser = 65534;

void writeText(const std::string& path, const std::string& text) {
  tarvo::testing::writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

const LockSetUp kLockSetUps[] = {
    {"NoLockFileYet"},
    {"ALockFileThatIsAHardLinkToANote",
     [](const std::string& dir, const std::string& config, uid_t) {
       fs::create_hard_link(dir + "/note", config + "/" + HomeFolderLock::kFile);
     }},
    {"ALockFileThatIsASymbolicLinkToANote",
     [](const std::string& dir, const std::string& config, uid_t) {
       fs::create_symlink(dir + "/note", config + "/" + HomeFolderLock::kFile);
     }},
    {"ALockFileThatIsALinkToNothing",
     [](const std::string& dir, const std::string& config, uid_t) {
       fs::create_symlink(dir + "/nothing", config + "/" + HomeFolderLock::kFile);
     }},
    {"ALockFileThatIsAFolder",
     [](const std::string&, const std::string& config, uid_t) {
       fs::create_directory(config + "/" + HomeFolderLock::kFile);
     }},
    {"ALockFileOfAnotherUser",
     [](const std::string&, const std::string& config, uid_t other) {
       const std::string lock = config + "/" + HomeFolderLock::kFile;
       writeText(lock, "1\n");
       ASSERT_EQ(chown(lock.c_str(), other, other), 0);
     },
     false, false, true},
    // Root writes anywhere: there the two copies run as another user.
    {"AConfigFolderThatCannotBeWritten",
     [](const std::string&, const std::string& config, uid_t) { chmod(config.c_str(), 0555); }, true, true},
    {"AnotherUsersCopyHoldsIt", nullptr, false, true, true},
    {"ACopyOfAnotherUserHoldsIt", nullptr, true, false, true, true},
};

void PrintTo(const LockSetUp* s, std::ostream* os) { *os << s->name; }

struct LockTable : ::testing::TestWithParam<const LockSetUp*> {};

TEST_P(LockTable, TwoProcessesNeverBothHoldTheFolderAndNoFileIsWrittenInto) {
  const LockSetUp& s = *GetParam();
  const bool root = geteuid() == 0;
  if (s.needsRoot && !root) GTEST_SKIP() << "needs root to act as another user";
  tarvo::testing::TempFolder dir;
  const std::string config = dir.file("config");
  fs::create_directory(config);
  // Another user's process reaches the folder.
  chmod(dir.path().c_str(), 0755);
  chmod(config.c_str(), 0755);
  const uid_t other = root ? kOtherUser : geteuid();
  if (s.configIsOthers) {
    ASSERT_EQ(chown(config.c_str(), other, other), 0);
  }
  writeText(dir.file("note"), "the user's note\n");
  if (s.prepare) s.prepare(dir.path(), config, other);
  const std::string lockPath = config + "/" + HomeFolderLock::kFile;
  struct stat before {};
  const bool lockWasThere = lstat(lockPath.c_str(), &before) == 0;

  pid_t first = -1, second = -1, third = -1;
  EXPECT_EQ(childTaking(config, s.firstIsOther ? other : geteuid(), &first), 'H');
  EXPECT_EQ(childTaking(config, s.secondIsOther ? other : geteuid(), &second), 'I');
  killAndReap(second);
  killAndReap(first);
  // Gone with its holder: the next one holds it.
  EXPECT_EQ(childTaking(config, s.secondIsOther ? other : geteuid(), &third), 'H');
  killAndReap(third);

  std::ifstream note(dir.file("note"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), "the user's note\n");
  EXPECT_FALSE(fs::exists(dir.file("nothing")));
  if (lockWasThere) {
    struct stat after {};
    ASSERT_EQ(lstat(lockPath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (!S_ISDIR(before.st_mode)) {
      EXPECT_EQ(after.st_size, before.st_size);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
  }
  chmod(config.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(SetUps, LockTable, ::testing::ValuesIn([] {
                           std::vector<const LockSetUp*> all;
                           for (const LockSetUp& s : kLockSetUps) all.push_back(&s);
                           return all;
                         }()),
                         [](const ::testing::TestParamInfo<const LockSetUp*>& i) { return std::string(i.param->name); });

}  // namespace

namespace {

// A child process of user `uid` that opens `path` for reading (all a folder
// or file left readable to others lets it do) and locks it: 'y' once it holds
// the lock.
char childLockingAs(const std::string& path, uid_t uid, pid_t* pid) {
  return childAnswering(uid, pid, [&path] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
  });
}

// Another user's process holding a lock on the config folder the user left
// readable (0755), or on a lock file left readable (0644), is no copy of
// this home's: this user's start takes the home, and a second copy of this
// user is still kept out.
TEST(HomeFolderLockTest, AnotherUsersLockNeverKeepsAStartOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  struct Case {
    const char* name;
    bool onLockFile;
  };
  for (const Case& c : {Case{"on the config folder", false}, Case{"on the lock file", true}}) {
    SCOPED_TRACE(c.name);
    tarvo::testing::TempFolder dir;
    const std::string config = dir.file("config");
    fs::create_directory(config);
    chmod(dir.path().c_str(), 0755);
    chmod(config.c_str(), 0755);
    const std::string lockFile = config + "/" + HomeFolderLock::kFile;
    if (c.onLockFile) {
      std::unique_ptr<HomeFolderLock> made;
      ASSERT_EQ(takeLock(config, made), Outcome::Held);
      made.reset();
      ASSERT_EQ(chmod(lockFile.c_str(), 0644), 0);
    }
    pid_t other = -1, first = -1, second = -1;
    ASSERT_EQ(childLockingAs(c.onLockFile ? lockFile : config, kOtherUser, &other), 'y');
    EXPECT_EQ(childTaking(config, geteuid(), &first), 'H');
    EXPECT_EQ(childTaking(config, geteuid(), &second), 'I');
    killAndReap(second);
    killAndReap(first);
    killAndReap(other);
  }
}

}  // namespace
