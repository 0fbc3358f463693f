// The real `tarvo` program, its window on an X server of the test's own, its
// songs folder (or its whole home, with /var/tmp and the user's TMPDIR) on a
// small volume (a tmpfs mounted in a mount namespace of its own): NEW makes a
// song and opens its stage, the volume fills up, and a SIGTERM then (a
// logout) finds the song cannot be saved: the song is kept in the first
// rescue folder that takes it (the data folder's, else a private one in
// /tmp, on another volume), the terminal says so and the exit status is 1.
// The next start brings the song back as a new song.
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
#include "assembly/AppProcess.h"
#include "assembly/SeasonedSettings.h"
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

// Where the full volume lies, and where the song is kept.
struct FullDiskCase {
  const char* name;
  bool wholeHome;       // the home, /var/tmp and the user's TMPDIR on the volume; else only the songs folder
  bool tmpdirOnVolume;  // TMPDIR is a folder on the volume; else unset
};

// The song rescued into a private folder in /tmp, which a test removes when
// the next start did not.
struct RescuedInTmp {
  std::string folder;
  ~RescuedInTmp() {
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

TEST(QuitSignalOnAFullDisk, KeepsTheSongInTheFirstPlaceThatTakesItAndEndsWithStatus1) {
  if (geteuid() != 0) GTEST_SKIP() << "only root mounts the full volume";
  const FullDiskCase cases[] = {
      // The data folder's rescue folder takes it.
      {"the songs folder full", false, false},
      // A full tmpfs still makes folders (no data block needed), so the rescue
      // folders in the home and the private one in /var/tmp are made and
      // refuse the song: /tmp, on another volume, takes it.
      {"the home and /var/tmp full, no TMPDIR", true, false},
      {"the home, /var/tmp and TMPDIR full", true, true},
  };
  XvfbDisplay x(40);
  const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
  Display* display = connection.get();
  ASSERT_NE(display, nullptr) << "no X server";
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    char tmpl[] = "/tmp/tarvo_fulldisk_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    struct Removed {
      std::string dir;
      ~Removed() { fs::remove_all(dir); }
    } removed{dir};
    const std::string volume = dir + "/volume";
    const std::string home = c.wholeHome ? volume + "/home" : dir + "/home";
    const std::string songs = home + "/Documents/.data/tarvo";
    // The test's environment with its home, TMPDIR and display driver set (each once).
    const auto environment = [&](std::vector<std::string> more) {
      std::vector<std::string> env;
      for (const std::string& v : AppProcess::environmentIn(dir))
        if (v.rfind("TARVO_HOME=", 0) != 0 && v.rfind("SDL_VIDEODRIVER=", 0) != 0) env.push_back(v);
      env.push_back("TARVO_HOME=" + home);
      env.insert(env.end(), more.begin(), more.end());
      return env;
    };
    const std::vector<std::string> env =
        environment({"SDL_VIDEODRIVER=x11",
                     "TARVO_VERBOSE=1",  // its traces say when the home page takes clicks
                     c.tmpdirOnVolume ? "TMPDIR=" + volume + "/usertmp" : "TMPDIR"});
    const std::string prepared = dir + "/prepared";
    writeSeasonedSettings(prepared);
    fs::create_directories(prepared + "/Documents/.data/tarvo");
    // The small volume, seen by the app alone (its mount namespace): the songs
    // folder, or the whole home with /var/tmp and the user's TMPDIR.
    std::string mount;
    if (c.wholeHome) {
      fs::create_directories(volume);
      // Room for the 50 MB a song needs to open, until it fills up.
      mount = "mount -t tmpfs -o size=64m,mode=0700 tarvo-small '" + volume + "' && cp -a '" + prepared +
              "' '" + home + "' && mkdir -m 1777 '" + volume + "/var-tmp' '" + volume +
              "/usertmp' && mount --bind '" + volume + "/var-tmp' /var/tmp && exec \"$@\"";
    } else {
      fs::rename(prepared, home);
      mount = "mount -t tmpfs -o size=8m,mode=0700 tarvo-small '" + songs + "' && exec \"$@\"";
    }
    std::string keptIn;
    {
      AppProcess app(dir, {"--window-size", "1024x768"}, env, "",
                     {"unshare", "--mount", "--propagation", "private", "sh", "-c", mount, "sh"});
      ASSERT_TRUE(app.started());
      ASSERT_TRUE(app.waitForOutput("first frame presented")) << app.out() << app.err();
      ::Window window = 0;
      ASSERT_TRUE(waitFor([&] { return (window = appWindow(display)) != 0; }, std::chrono::seconds(30)));
      // The folders as the app sees them.
      const std::string root = "/proc/" + std::to_string(app.pid()) + "/root";
      const auto songMade = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root + songs, ec))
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
        std::ofstream filler(root + songs + "/.filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
      }
      // The song was written while NEW was handled, which opens its stage before
      // the app takes its next event, the signal's among them.
      ASSERT_TRUE(app.signal(SIGTERM));
      EXPECT_EQ(app.waitForExit(), 1) << app.out() << app.err();
      const std::string err = app.err();
      EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
      const std::string said = "It was kept in ";
      const size_t at = err.find(said);
      ASSERT_NE(at, std::string::npos) << err;
      keptIn = err.substr(at + said.size(), err.find(' ', at + said.size()) - at - said.size());
    }
    const std::string expectedFolder = c.wholeHome ? "/tmp/" + std::string(SongRecovery::kRescueFolder) + "-"
                                                   : home + "/" + SongRecovery::kRescueFolder;
    ASSERT_EQ(keptIn.rfind(expectedFolder, 0), 0u) << keptIn;
    RescuedInTmp cleanup{c.wholeHome ? fs::path(keptIn).parent_path().string() : std::string()};
    ASSERT_TRUE(fs::is_regular_file(keptIn)) << keptIn;
    EXPECT_EQ(fs::path(keptIn).filename().string().rfind(SongRecovery::kRescuedSongPrefix, 0), 0u) << keptIn;
    if (c.wholeHome) {
      // The volume went with the app's namespace, and with it the home: the
      // user's home comes back at the same place, as it was before the song.
      fs::create_directories(volume);
      fs::rename(prepared, home);
    } else {
      EXPECT_TRUE(fs::is_empty(songs)) << "the full volume went with the app's mount namespace";
    }

    // The next start, with room again, brings the song back as a new song.
    {
      AppProcess again(dir, {"--headless", "--quit-after", "0"},
                       environment({"SDL_VIDEODRIVER=dummy", "TMPDIR"}));
      ASSERT_TRUE(again.started());
      EXPECT_EQ(again.waitForExit(), 0) << again.out() << again.err();
      EXPECT_NE(again.err().find("The song kept in " + keptIn + " when Tarvo last ended is back"),
                std::string::npos)
          << again.err();
    }
    EXPECT_FALSE(fs::exists(keptIn));
    if (c.wholeHome) {
      EXPECT_FALSE(fs::exists(cleanup.folder)) << "the private folder it emptied went";
    }
    size_t songFiles = 0;
    for (const auto& e : fs::directory_iterator(songs)) songFiles += e.path().filename().string()[0] != '.';
    EXPECT_EQ(songFiles, 1u);
  }
}

}  // namespace
