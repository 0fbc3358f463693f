// The real `tarvo` program started where it has no home folder of its own (a
// service of a user the password database does not know, with HOME empty and
// XDG values that are not absolute), or where its home belongs to another
// user: it says why on the terminal and ends (status 1) without reading or
// writing anything, neither there nor in a shared folder. Started with a
// window (from a desktop menu, where nobody reads the terminal), it says why
// in a message box too.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../bench/XvfbDisplay.h"
#include "FolderContents.h"
#include "assembly/AppProcess.h"
#include "assembly/ProgramReadableByAll.h"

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
      env.insert(env.end(),
                 {"HOME=", "XDG_CONFIG_HOME=shared/.config", "XDG_DATA_HOME=shared/.local/share",
                  "LD_LIBRARY_PATH=" + std::string(programTmpl), leakOptionsReadableByAll(programTmpl)});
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

// A process as /proc shows it: its parent and state, and its start time, which
// tells it from a later process given the same id.
struct ProcessEntry {
  pid_t pid = 0, parent = 0;
  char state = 0;
  unsigned long long start = 0;
};

std::optional<ProcessEntry> processEntry(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // "pid (name) state parent ...": the name may hold spaces and parentheses.
  const size_t nameEnd = line.rfind(") ");
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 2));
  ProcessEntry e;
  e.pid = pid;
  fields >> e.state >> e.parent;
  std::string skipped;
  for (int field = 5; field < 22; ++field) fields >> skipped;
  fields >> e.start;
  if (!fields) return std::nullopt;
  return e;
}

// The processes `pid` started, and theirs, now.
std::vector<ProcessEntry> descendantsOf(pid_t pid) {
  std::vector<ProcessEntry> all, found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto e = processEntry(static_cast<pid_t>(std::stol(name)))) all.push_back(*e);
  }
  std::vector<pid_t> parents = {pid};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (const ProcessEntry& e : all)
      if (e.parent == parent) {
        found.push_back(e);
        parents.push_back(e.pid);
      }
  }
  return found;
}

// Whether the process still runs: one that ended and waits to be reaped (a
// zombie) does not.
bool stillRuns(const ProcessEntry& p) {
  const auto now = processEntry(p.pid);
  return now && now->start == p.start && now->state != 'Z' && now->state != 'X';
}

struct TopWindow {
  std::string name;
  int width = 0;
};

// The top-level windows on `display`: their names (WM_NAME, else _NET_WM_NAME) and widths.
std::vector<TopWindow> topWindows(Display* display) {
  std::vector<TopWindow> names;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return names;
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    const int width = XGetWindowAttributes(display, children[i], &attributes) ? attributes.width : 0;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      names.push_back({name, width});
    } else {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display, children[i], netName, 0, 256, False, AnyPropertyType, &type, &format,
                             &items, &left, &value) == Success &&
          value)
        names.push_back({std::string(reinterpret_cast<char*>(value), items), width});
      if (value) XFree(value);
    }
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return names;
}

// Started with a window, the program asks for a message box saying why
// (traced with TARVO_VERBOSE), and shows it, its text in lines narrower than
// the screen, where the desktop can: SDL's box
// wants the X server's core fonts or zenity, which a bare Xvfb may lack (the
// trace then says the box could not be shown).
TEST(HomelessStart, WithAWindowSaysWhyInAMessageBox) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the home folder to another user";
  XvfbDisplay x(30);
  const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
  ASSERT_NE(connection, nullptr) << "no X server";
  char tmpl[] = "/tmp/tarvo_homeless_box_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct Removed {
    std::string dir;
    ~Removed() { fs::remove_all(dir); }
  } removed{dir};
  const std::string home = dir + "/home";
  fs::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  const std::vector<std::string> env = {"TARVO_HOME",
                                        "XDG_CONFIG_HOME",
                                        "XDG_DATA_HOME",
                                        "HOME=" + home,
                                        "SDL_AUDIODRIVER=dummy",
                                        "SDL_VIDEODRIVER=x11",
                                        "TARVO_VERBOSE=1",
                                        "JACK_DEFAULT_SERVER=tarvo-none"};
  const std::string why = "Tarvo cannot start: the folder " + home + " belongs to another user";
  // The processes that show the box (SDL shows it from a child of the program).
  std::vector<ProcessEntry> boxProcesses;
  {
    AppProcess app(dir, {}, env);
    ASSERT_TRUE(app.started());
    // The box waits until it is closed: the program is still there while it shows.
    std::vector<TopWindow> seen;
    auto box = seen.end();
    const auto deadline = std::chrono::steady_clock::now() + AppProcess::kDeadline;
    while (box == seen.end() && app.running() && std::chrono::steady_clock::now() < deadline) {
      seen = topWindows(connection.get());
      box = std::find_if(seen.begin(), seen.end(), [](const TopWindow& w) { return w.name == "Tarvo"; });
      if (box == seen.end()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(app.err().find("message box: Tarvo / " + why), std::string::npos) << app.err();
    if (box != seen.end()) {
      EXPECT_TRUE(app.running()) << "the box waits to be closed";
      // Its text wrapped into lines of a few hundred pixels: as one line it was wider than the screen.
      EXPECT_LT(box->width, 800);
      boxProcesses = descendantsOf(app.pid());
    } else {
      std::string names;
      for (const TopWindow& w : seen) names += "\"" + w.name + "\" ";
      EXPECT_NE(app.err().find("no message box could be shown"), std::string::npos)
          << "no box and no word why; windows seen: " << names << "\nterminal: " << app.err();
      EXPECT_EQ(app.waitForExit(), 1);
    }
    EXPECT_NE(app.err().find(why), std::string::npos) << app.err();
  }
  // The program ended by the test takes its box with it: none is left on the
  // display (a user's own, where the test runs on one). The kill is sent;
  // only its delivery is waited for.
  const auto deadline = std::chrono::steady_clock::now() + AppProcess::kDeadline;
  for (const ProcessEntry& p : boxProcesses) {
    while (stillRuns(p) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(stillRuns(p)) << "process " << p.pid << " of the program still runs";
  }
}

}  // namespace
