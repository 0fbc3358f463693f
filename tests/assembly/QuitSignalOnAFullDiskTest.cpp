// The real `tarvo` program, its window on an X server of the test's own, its
// songs folder on a small volume (a tmpfs mounted in a mount namespace of its
// own): NEW makes a song and opens its stage, the volume fills up, and a
// SIGTERM then (a logout) finds the song cannot be saved: the song is kept in
// the data folder's rescue folder, the terminal says so and the exit status is
// 1. The next start brings the song back as a new song.
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../bench/XvfbDisplay.h"
#include "app/AppSettingsKeys.h"
#include "assembly/AppProcess.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/SongRecovery.h"

namespace {

namespace fs = std::filesystem;

// The app's top-level window on `display`, or 0.
::Window appWindow(Display* display) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name && std::string(name) == "Tarvo") found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

// A left click at (x, y) of the window, as the server would send it.
void click(Display* display, ::Window window, int x, int y) {
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = display;
  e.xmotion.window = window;
  e.xmotion.root = DefaultRootWindow(display);
  e.xmotion.x = x;
  e.xmotion.y = y;
  e.xmotion.same_screen = True;
  XSendEvent(display, window, True, PointerMotionMask, &e);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent b{};
    b.xbutton.type = type;
    b.xbutton.display = display;
    b.xbutton.window = window;
    b.xbutton.root = DefaultRootWindow(display);
    b.xbutton.x = x;
    b.xbutton.y = y;
    b.xbutton.button = Button1;
    b.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    b.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &b);
  }
  XFlush(display);
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds most) {
  const auto until = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(QuitSignalOnAFullDisk, KeepsTheSongInTheDataFolderAndEndsWithStatus1) {
  if (geteuid() != 0) GTEST_SKIP() << "only root mounts the full volume";
  XvfbDisplay x(40);
  const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
  Display* display = connection.get();
  ASSERT_NE(display, nullptr) << "no X server";
  char tmpl[] = "/tmp/tarvo_fulldisk_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct Removed {
    std::string dir;
    ~Removed() { fs::remove_all(dir); }
  } removed{dir};
  std::vector<std::string> env = AppProcess::environmentIn(dir);
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("TARVO_VERBOSE=1");  // its traces say when the home page takes clicks
  const std::string home = dir + "/home";
  const std::string songs = home + "/Documents/.data/tarvo";
  const std::string rescueFolder = home + "/" + SongRecovery::kRescueFolder;
  fs::create_directories(songs);
  {
    // A user who has seen the tutorial and has the demo songs: NEW makes a plain song.
    const char* was = std::getenv("TARVO_HOME");
    const std::string saved = was ? was : "";
    ::setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kDemoSongsInstall, true);
    tarvo::UserDefaults::standard().synchronize();
    tarvo::UserDefaults::resetForTests();
    if (was)
      ::setenv("TARVO_HOME", saved.c_str(), 1);
    else
      ::unsetenv("TARVO_HOME");
    tarvo::AppPaths::resetForTests();
  }
  // The songs folder is a small volume of the app's own.
  const std::string mount = "mount -t tmpfs -o size=8m,mode=0700 tarvo-small '" + songs + "' && exec \"$@\"";
  {
    AppProcess app(dir, {"--window-size", "1024x768"}, env, "",
                   {"unshare", "--mount", "--propagation", "private", "sh", "-c", mount, "sh"});
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForOutput("first frame presented")) << app.out() << app.err();
    ::Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = appWindow(display)) != 0; }, std::chrono::seconds(30)));
    // The songs folder as the app sees it.
    const std::string seen = "/proc/" + std::to_string(app.pid()) + "/root" + songs;
    const auto songMade = [&] {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(seen, ec))
        if (e.path().filename().string()[0] != '.') return true;
      return false;
    };
    // NEW, once the home page takes clicks (it takes none while it fades in):
    // its song is written.
    ASSERT_TRUE(app.waitForErrorOutput("the home page takes clicks")) << app.out() << app.err();
    click(display, window, 427, 655);
    ASSERT_TRUE(waitFor(songMade, AppProcess::kDeadline)) << app.out() << app.err();
    // The volume fills up.
    {
      std::ofstream filler(seen + "/.filler", std::ios::binary);
      const std::string block(4096, '\0');
      while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
      }
    }
    // The song was written while NEW was handled, which opens its stage before
    // the app takes its next event, the signal's among them.
    ASSERT_TRUE(app.signal(SIGTERM));
    EXPECT_EQ(app.waitForExit(), 1) << app.out() << app.err();
    EXPECT_NE(app.err().find("No space left on device"), std::string::npos) << app.err();
    EXPECT_NE(app.err().find("It was kept in " + rescueFolder + "/" + SongRecovery::kRescuedSongPrefix),
              std::string::npos)
        << app.err();
  }
  std::vector<std::string> rescued;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(rescueFolder, ec)) rescued.push_back(e.path().string());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_TRUE(fs::is_empty(songs)) << "the full volume went with the app's mount namespace";

  // The next start, with room again, brings the song back as a new song.
  {
    AppProcess again(dir, {"--headless", "--quit-after", "0"}, AppProcess::environmentIn(dir));
    ASSERT_TRUE(again.started());
    EXPECT_EQ(again.waitForExit(), 0) << again.out() << again.err();
    EXPECT_NE(again.err().find("The song kept in " + rescued.front() + " when Tarvo last ended is back"),
              std::string::npos)
        << again.err();
  }
  EXPECT_FALSE(fs::exists(rescued.front()));
  size_t songFiles = 0;
  for (const auto& e : fs::directory_iterator(songs)) songFiles += e.path().filename().string()[0] != '.';
  EXPECT_EQ(songFiles, 1u);
}

}  // namespace
