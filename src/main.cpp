// Tarvo's entry point: parses the options, builds the app and runs it until
// the window closes or SIGTERM, SIGINT or SIGHUP asks it to quit. `tarvo --help`
// lists the options.
// --quit-after ends the run that many seconds after the first frame (with --snapshot, the
// window's last frame is written there first): smoke tests and screenshots.
// Before anything is read, StartupChecks refuses a start that may not go on
// (status 1: another copy on this home folder, no home folder of its own, no
// resources) and finds what the window says once it is up.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assembly/AppAssembly.h"
#include "assembly/StartupChecks.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/MemoryPolicy.h"
#include "platform/foundation/QuitSignals.h"
#include "platform/foundation/RunLoop.h"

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
  // Refusals and what the window says at once: see StartupChecks.
  const StartupChecks checks(headless);
  if (!checks.passed()) return 1;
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
  options.notices = checks.notices();
  AppAssembly app(options);
  if (!app.launch()) return 1;
  app.run(quitAfter, snapshot);
  // Nobody was asked about a song that could not be saved: it is kept elsewhere if it can be.
  if (signalled && !app.keepSongAfterSignal()) return 1;
  return 0;
}
