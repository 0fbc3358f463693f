// The X11 clipboard against xclip, under an Xvfb server the test starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/AudioCopy.h"
#include "importexport/clipboard/AudioCopyView.h"
#include "importexport/clipboard/AudioPaste.h"
#include "importexport/conversion/SampleConversion.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestFiles.h"
#include "platform/ui/X11AudioClipboard.h"

// Runs the X11 clipboard against a real peer: a private Xvfb server is started, and xclip plays
// the other application. Copy tests put a recording on the clipboard and let xclip fetch it; the
// paste test lets xclip own the data and pulls it in. The clipboard under test works only while it
// is polled, so the waiting loops here keep calling poll(). Without the tools the fixture's tests
// are skipped. The environment declared here is passed on to the child processes, which is how
// xclip learns the display.
extern char** environ;

namespace tarvo {
namespace {

constexpr int kClipboardWave16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Safety net for a peer that never answers; never an assertion about speed.
constexpr auto kGiveUp = std::chrono::seconds(60);

// Starts a program found through PATH and returns its pid, or -1 on failure. A descriptor of -1
// leaves that stream as inherited; otherwise the child gets a duplicate, and the caller still has
// to close its own.
pid_t spawn(const std::vector<std::string>& args, int stdinFd = -1, int stdoutFd = -1, int extraFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  (void)extraFd;
  std::vector<char*> argv;
  // posix_spawnp wants non-const pointers. They point into args, which outlives the call.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// An Xvfb server on a display number it picks itself.
class Xvfb {
 public:
  // The server writes its display number to the pipe. The read end is close-on-exec, while the
  // write end must be inherited because its number is given on the command line. On failure the
  // display stays empty, which SetUp checks.
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    pid_ =
        spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "64x64x24"});
    // The parent's write end must be closed before reading; otherwise a server that dies early
    // would never produce end of file and the read would block.
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    // The check matters beyond a failed start: kill with pid -1 would signal every process the
    // user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the server so that no zombie is left behind.
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The shell's exit status is 0 only if both programs are found.
bool haveTools() {
  return std::system("command -v Xvfb >/dev/null && command -v xclip >/dev/null") == 0;
}

std::vector<uint8_t> clipboardBytesOf(const std::string& path) {
  std::vector<uint8_t> b;
  BoundedFile::readAll(path, size_t{1} << 30, b);
  return b;
}

// Polls the clipboard until `pid` exits; its exit status, or -1.
int pollUntilExit(X11AudioClipboard& clipboard, pid_t pid) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kGiveUp) {
    // The clipboard has to be served while waiting: xclip cannot finish until this process has
    // answered its request.
    clipboard.poll();
    int status = 0;
    // WNOHANG makes waitpid return at once while the child still runs. A child ended by a signal
    // counts as -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(1000);
  }
  // The time ran out, so the child is killed and then reaped.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

struct X11AudioClipboardTest : ::testing::Test {
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running.
    if (!haveTools()) GTEST_SKIP() << "Xvfb or xclip missing";
    NotificationCenter::defaultCenter().resetForTests();
    xvfb = std::make_unique<Xvfb>();
    ASSERT_FALSE(xvfb->display().empty());
    // For the xclip children, which find the server through the environment; the clipboard under
    // test is given the name directly.
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    std::string why;
    clipboard = X11AudioClipboard::open(xvfb->display().c_str(), &why);
    ASSERT_TRUE(clipboard) << why;
  }
  // What another application gets when it asks the clipboard for `type`.
  std::vector<uint8_t> readThroughXclip(const char* type) {
    const std::string out = dir.file("out.wav");
    // Truncated on each call, so a second read does not see bytes of the first.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-o", "-t", type}, -1, fd);
    // xclip holds its own duplicate of this descriptor.
    close(fd);
    EXPECT_GT(pid, 0);
    if (pid <= 0) return {};
    EXPECT_EQ(pollUntilExit(*clipboard, pid), 0);
    return clipboardBytesOf(out);
  }
  testing::TempFolder dir;
  // Declared before the clipboard, so the server is stopped only after the clipboard has been
  // destroyed.
  std::unique_ptr<Xvfb> xvfb;
  std::unique_ptr<X11AudioClipboard> clipboard;
};

// Uses no fixture, since it needs neither Xvfb nor xclip.
TEST(X11AudioClipboardOpenTest, NoDisplayIsAnError) {
  std::string why;
  EXPECT_EQ(X11AudioClipboard::open(":9999", &why), nullptr);
  EXPECT_FALSE(why.empty());
}

TEST_F(X11AudioClipboardTest, CopiedSessionIsByteIdenticalThroughXclip) {
  // Large enough to go out in INCR chunks.
  const std::string session = dir.file("session.wav");
  ASSERT_TRUE(testaudio::write(session, kClipboardWave16, 44100, 2, 300000, [](int64_t i, int c) {
    return testaudio::sine(c ? 330 : 440, 44100, 0.7)(i, c);
  }));
  AudioCopy copy(*clipboard);
  copy.audiocopysetfilepath(session);
  std::string why;
  ASSERT_TRUE(copy.copy(&why)) << why;
  // Both type names must deliver the same bytes, as applications may ask for either.
  for (const char* type : {AudioClipboard::kWaveType, AudioClipboard::kWaveTypeAlias}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(readThroughXclip(type), clipboardBytesOf(session));
  }
}

TEST_F(X11AudioClipboardTest, CopyDialogPutsTheRecordingOnTheDesktopClipboard) {
  const std::string session = dir.file("session.wav");
  ASSERT_TRUE(testaudio::write(session, kClipboardWave16, 44100, 2, 44100, testaudio::sine(440, 44100)));
  AudioCopyView dialog(std::make_unique<AudioCopy>(*clipboard));
  // The dialog is driven by notifications alone, as in the app: the first shows it with the
  // recording's path, the second stands for a press on its copy button. The checks follow
  // directly, so both must take effect during the post.
  NotificationCenter::defaultCenter().post(
      ImportExportNotifications::kPopupAudiocopyShowtool,
      tarvo::Value::dictionary().set("filepath", session).set("filename", "Take.wav"));
  ASSERT_TRUE(dialog.shown());
  NotificationCenter::defaultCenter().post(ImportExportNotifications::kMbuttonTouchupAudiocopyCopy);
  ASSERT_TRUE(dialog.copied());
  EXPECT_EQ(readThroughXclip(AudioClipboard::kWaveType), clipboardBytesOf(session));
}

TEST_F(X11AudioClipboardTest, WavePutByXclipPastes) {
  const std::string source = dir.file("source.wav");
  ASSERT_TRUE(testaudio::write(source, kClipboardWave16, 48000, 2, 200000, testaudio::sine(440, 48000, 0.5)));
  const int fd = ::open(source.c_str(), O_RDONLY);
  const pid_t xclip = spawn({"xclip", "-selection", "clipboard", "-i", "-t", "audio/wav"}, fd);
  close(fd);
  ASSERT_GT(xclip, 0);
  waitpid(xclip, nullptr, 0);  // xclip forks a server child, which takes the selection
  // The forked child may not own the selection yet when its parent exits, and a paste requested
  // too early would find no owner.
  const auto owned = std::chrono::steady_clock::now();
  while (!clipboard->hasOwner() && std::chrono::steady_clock::now() - owned < kGiveUp) usleep(1000);
  ASSERT_TRUE(clipboard->hasOwner());

  int succeeded = 0;
  // The token must stay in scope until the wait below is over; declared after the counter, it is
  // destroyed before it.
  auto token = NotificationCenter::defaultCenter().addObserver(
      ImportExportNotifications::kPopupImportAudiopasteSucceed, [&](const Notification&) { ++succeeded; });
  AudioPaste paste(*clipboard, dir.path() + "/");
  std::vector<std::string> failures;
  paste.onFailure = [&](const std::string& why) { failures.push_back(why); };
  paste.paste();
  const auto start = std::chrono::steady_clock::now();
  // Ends on success, on failure or on the time limit, so a failure is reported at once instead of
  // after a minute.
  while (succeeded == 0 && failures.empty() && std::chrono::steady_clock::now() - start < kGiveUp) {
    clipboard->poll();
    usleep(1000);
  }
  EXPECT_EQ(succeeded, 1);
  EXPECT_TRUE(failures.empty()) << failures.front();
  // Pasting keeps the source as it is, still stereo at 48,000 Hz; only the conversion below
  // changes rate and channels.
  EXPECT_EQ(clipboardBytesOf(paste.pasteFile()), clipboardBytesOf(source));

  // And it converts as any track's source does: its first 3 s, mono at 44,100 Hz.
  std::string why;
  ASSERT_TRUE(SampleConversion::writePart(paste.pasteFile(), dir.file("sample.caf"), std::nullopt, &why))
      << why;
  const testaudio::Info sample = testaudio::read(dir.file("sample.caf"));
  EXPECT_EQ(sample.rate, 44100);
  EXPECT_EQ(sample.channels, 1);
  // The source lasts 200000 / 48000, about 4.17 s, which is longer than the limit, so the result
  // is cut to exactly the maximum.
  EXPECT_EQ(sample.frames, SampleConversion::kMaxFrames);
}

}  // namespace
}  // namespace tarvo
