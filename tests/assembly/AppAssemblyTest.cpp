// The app as main builds it, headless on the offline audio back end: it
// launches on the home page, plays a demo song on the stage page, and comes
// apart again without a sanitizer report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/UIController.h"
#include "assembly/AppAssembly.h"
#include "audioengine/engine/AudioEngine.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace {

namespace fs = std::filesystem;

struct AppAssemblyTest : ::testing::Test {
  fs::path home;

  void SetUp() override {
    home = fs::temp_directory_path() / ("tarvo_assembly_test_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("TARVO_HOME", home.c_str(), 1);
    ::setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
  }
  void TearDown() override {
    tarvo::RunLoop::main().resetForTests();
    tarvo::UserDefaults::resetForTests();
    fs::remove_all(home);
  }

  static AppAssembly::Options headless() {
    AppAssembly::Options o;
    o.window = tarvo::Window::Options{{1024, 768}, 1, true, "test"};
    o.useSensor = false;
    o.fillimagecache = false;
    o.backendFactory = [] { return std::make_unique<tarvo::OfflineAudioBackend>(); };
    return o;
  }
  static void advance(double seconds) { tarvo::RunLoop::main().advance(seconds); }

  // The peak of the next second of engine output.
  static float renderPeak(AudioEngine& engine) {
    std::vector<float> l(512), r(512);
    float peak = 0;
    for (int i = 0; i < 86; ++i) {
      engine.offlineBackend()->pull(l.data(), r.data(), 512);
      for (size_t k = 0; k < l.size(); ++k) peak = std::max({peak, std::fabs(l[k]), std::fabs(r[k])});
    }
    return peak;
  }
};

TEST_F(AppAssemblyTest, LaunchesPlaysADemoAndComesApart) {
  AppAssembly app(headless());
  ASSERT_TRUE(app.launch());
  advance(2.0);
  ViewController& vc = *app.app().viewController();
  // First launch: the demo songs are installed and listed.
  ASSERT_EQ(vc.homeview()->songfiles().size(), 20u);
  EXPECT_EQ(UIController::instance().currentpage, 0);

  // A tap on a tile opens that song playing on the stage page, and it sounds.
  HomeSongView* tile = vc.homeview()->showtile(vc.homeview()->songfiles()[7]);
  ASSERT_NE(tile, nullptr);
  const tarvo::Rect b = tile->bounds();
  app.app().window()->tap(tile->convertPointTo({b.midX(), b.midY()}, nullptr));
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  ASSERT_NE(UIController::instance().stage, nullptr);
  EXPECT_EQ(MSongManager::instance().currentsongfilename(), tile->filename());
  float peak = 0;
  for (int i = 0; i < 8 && peak == 0; ++i) {
    advance(0.5);
    peak = renderPeak(app.engine());
  }
  EXPECT_GT(peak, 0.0f) << "the demo's balls play notes through the engine";
}

// The app twice in one process, as the whole-app tests run it: the second
// starts from nothing the first left behind — no service of its, no song it
// made open, no task of its still waiting on the run loop.
TEST_F(AppAssemblyTest, ASecondAssemblyStartsFromNothingTheFirstLeft) {
  std::string made;
  {
    AppAssembly app(headless());
    EXPECT_TRUE(AppAssembly::ownsEveryService());
    ASSERT_TRUE(app.launch());
    advance(2.0);
    app.app().viewController()->home_new();
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    ASSERT_NE(UIController::instance().stage, nullptr);
    MSongManager& songs = MSongManager::instance();
    ASSERT_TRUE(songs.song_save(UIController::instance().stage.get()));
    songs.waitforwrites();
    made = songs.currentsongfilename();
    ASSERT_FALSE(made.empty());
  }
  EXPECT_TRUE(AppAssembly::ownsEveryService()) << "nothing was made on first use as the first came apart";
  {
    AppAssembly app(headless());
    EXPECT_TRUE(AppAssembly::ownsEveryService());
    ASSERT_TRUE(app.launch());
    advance(2.0);
    EXPECT_EQ(UIController::instance().currentpage, 0);
    EXPECT_EQ(UIController::instance().stage, nullptr);
    EXPECT_TRUE(MSongManager::instance().currentsongfilename().empty() ||
                MSongManager::instance().currentsongfilename() != made);
    EXPECT_EQ(app.app().viewController()->homeview()->songfiles().size(), 21u)
        << "the song the first made is on the home page, as after a restart";
  }
  EXPECT_TRUE(AppAssembly::ownsEveryService());
}

// The first-frame line counts from the app's own start, not from the process's:
// in a process that lived a while before the app was built, it reports no more
// than the app took from its construction to its first frame.
TEST_F(AppAssemblyTest, FirstFrameLineCountsFromTheAppsOwnStart) {
  tarvo::RunLoop::main().useManualClock(false);
  ::usleep(300000);
  const auto before = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStdout();
  {
    AppAssembly app(headless());
    if (app.launch()) app.run(0);
  }
  const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const char* line = std::strstr(out.c_str(), "first frame presented after ");
  ASSERT_NE(line, nullptr) << out;
  double reported = -1;
  ASSERT_EQ(std::sscanf(line, "first frame presented after %lf ms", &reported), 1) << line;
  EXPECT_GE(reported, 0);
  EXPECT_LE(reported, took + 1) << "the process lived 300 ms before the app started";
}

// Every thread the app starts carries a name of its own (a thread that names
// none keeps the name of the one that started it: here, the test program's).
// The app fills its picture cache, makes a new song and saves it, and the
// threads are read once their work is done.
TEST_F(AppAssemblyTest, EveryThreadItStartsHasAName) {
  auto readName = [](const fs::path& comm) {
    std::string name;
    std::getline(std::ifstream(comm), name);
    return name;
  };
  const std::string program = readName("/proc/self/comm");
  AppAssembly::Options options = headless();
  options.fillimagecache = true;
  AppAssembly app(options);
  ASSERT_TRUE(app.launch());
  advance(2.0);
  app.app().viewController()->home_new();
  advance(1.0);
  ASSERT_NE(UIController::instance().stage, nullptr);
  ASSERT_TRUE(MSongManager::instance().song_save(UIController::instance().stage.get()));
  MSongManager::instance().waitforwrites();
  tarvo::DispatchQueue::global().waitIdle();
  advance(0.5);

  std::set<std::string> unnamed;
  size_t threads = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) continue;  // the main thread
    ++threads;
    const std::string name = readName(task.path() / "comm");
    if (name == program) unnamed.insert(task.path().filename().string());
  }
  EXPECT_GT(threads, 0u);
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " of " << threads << " threads are named " << program;
}

}  // namespace
