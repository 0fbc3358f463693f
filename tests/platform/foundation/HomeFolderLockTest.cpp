// The home folder's lock: one holder at a time, the holder's number readable
// by the refused one, and nothing held once the holder is gone — released,
// killed, or a program it started that lives on.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
  char sleep[] = "/bin/sleep", forever[] = "600";
  char* argv[] = {sleep, forever, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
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

}  // namespace
