// Tarvo's entry point: parses the options, builds the app and runs it until
// the window closes or SIGTERM, SIGINT or SIGHUP asks it to quit. `tarvo --help`
// lists the options.
// --quit-after ends the run that many seconds after the first frame (with --snapshot, the
// window's last frame is written there first): smoke tests and screenshots.
// One copy runs per home folder: a second start says so and ends (status 1)
// before it reads or writes anything there. So does a start without a home
// folder of its own (see AppPaths::unusableReason), in a message box too
// unless headless. A start that can lock nothing, or finds a folder of its
// own it cannot use, runs, and says so on the terminal and in the window.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "assembly/AppAssembly.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/HomeFolderLock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MemoryPolicy.h"
#include "platform/foundation/QuitSignals.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/StartupMessage.h"
#include "platform/ui/Strings.h"

namespace {

// The window's logical size for the device class chosen in the settings.
tarvo::Size logicalSize() {
  const DeviceSettings d = DeviceSettings::fromDefaults();
  if (d.plateform != 1) return {1024, 768};
  return d.screenBounds.width == 812 ? tarvo::Size{812, 375} : tarvo::Size{568, 320};
}

// One line per option: what to type, then what it does.
constexpr const char* kUsage =
    "usage: tarvo [OPTION]...\n"
    "  --headless             run without a window\n"
    "  --quit-after SECONDS   quit SECONDS after the first frame is shown\n"
    "  --snapshot FILE.png    with --quit-after, write the last frame to FILE.png first\n"
    "  --window-size WxH      open the window W by H pixels large\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  bool headless = false;
  double quitAfter = -1;
  std::string snapshot;
  tarvo::Size windowSize;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("Tarvo %s\n", TARVO_VERSION);
      return 0;
    }
    if (a == "--headless")
      headless = true;
    else if (a == "--quit-after" && i + 1 < argc)
      quitAfter = std::atof(argv[++i]);
    else if (a == "--snapshot" && i + 1 < argc)
      snapshot = argv[++i];
    else if (a == "--window-size" && i + 1 < argc &&
             std::sscanf(argv[i + 1], "%lfx%lf", &windowSize.width, &windowSize.height) == 2)
      ++i;
    else {
      std::fprintf(stderr, "tarvo: unknown option or missing value: %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // Nothing is read or written before the folders are known to be the user's own.
  if (const std::string why = tarvo::AppPaths::unusableReason(); !why.empty()) {
    std::fprintf(stderr, "Tarvo cannot start: %s\n", why.c_str());
    // Started from a desktop menu, nobody reads the terminal.
    if (!headless) tarvo::StartupMessage::show("Tarvo", AppAlert::format("Launch - Cannot start", why));
    return 1;
  }
  // Without its resources the app has no texts, pictures or sounds (it used to
  // crash building its first screen): it ends saying where it looked, in
  // English, since the translations are among what is missing.
  if (const std::string why = tarvo::AppPaths::missingBundleReason(); !why.empty()) {
    std::fprintf(stderr, "Tarvo cannot start: %s\n", why.c_str());
    if (!headless) tarvo::StartupMessage::show("Tarvo", "Tarvo cannot start: " + why);
    return 1;
  }
  // Two copies on one home folder would each save their own stage over the other's.
  std::unique_ptr<tarvo::HomeFolderLock> homeLock;
  long holder = 0;
  std::string lockError;
  switch (tarvo::HomeFolderLock::take(tarvo::AppPaths::config(), homeLock, &holder, &lockError)) {
    case tarvo::HomeFolderLock::Outcome::Held: break;
    case tarvo::HomeFolderLock::Outcome::InUse: {
      const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string();
      std::fprintf(stderr,
                   "Tarvo is already running on this home folder%s, whose settings are in %s.\n"
                   "This copy ends without changing anything.\n",
                   who.c_str(), tarvo::AppPaths::config().c_str());
      if (!headless) tarvo::StartupMessage::show("Tarvo", tarvo::Strings::localized("Launch - Already running"));
      return 1;
    }
    case tarvo::HomeFolderLock::Outcome::Unlocked:
      TNOTICE("Could not lock the home folder, another copy of Tarvo may use it too: %s", lockError.c_str());
      break;
  }
  const bool unlocked = !homeLock;
  // A folder the app cannot use (one left by a run as root, say) loses what is kept there: said, not hidden.
  std::string unusableWhy;
  const std::string unusable = tarvo::AppPaths::unusableFolder(&unusableWhy);
  if (!unusable.empty())
    TNOTICE("Cannot use the folder %s (%s): what Tarvo keeps there is neither read nor saved in this run",
            unusable.c_str(), unusableWhy.c_str());
  // Before the window claims them; it lives longer than the app it quits.
  std::atomic<bool> signalled{false};
  const tarvo::QuitSignals quitSignals([&signalled] {
    signalled = true;
    tarvo::RunLoop::main().stop();
  });
  tarvo::MemoryPolicy::keepFreedMemory();
  std::printf("Tarvo %s\nDocuments: %s\nConfig:    %s\nBundle:    %s\n", TARVO_VERSION,
              tarvo::AppPaths::documents().c_str(), tarvo::AppPaths::config().c_str(),
              tarvo::AppPaths::bundle().c_str());
  std::fflush(stdout);

  AppAssembly::Options options;
  options.window = tarvo::Window::Options{logicalSize(), 0, headless, "Tarvo", windowSize};
  options.useSensor = !headless;
  options.started = started;
  AppAssembly app(options);
  if (!app.launch()) return 1;
  // Said in the window too, where the user looks; the app goes on.
  if (!unusable.empty())
    AppAlert::show("", AppAlert::format("Launch - Folder unusable",
                                        tarvo::AppPaths::forDisplay(unusable) + " (" + unusableWhy + ")"));
  if (unlocked)
    AppAlert::show("", AppAlert::format("Launch - Not locked", tarvo::AppPaths::config()));
  app.run(quitAfter, snapshot);
  // Nobody was asked about a song that could not be saved: it is kept elsewhere if it can be.
  if (signalled && !app.keepSongAfterSignal()) return 1;
  return 0;
}
