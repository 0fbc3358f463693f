// The whole app headless, built as main builds it (AppAssembly) with headless
// options: the offline audio back end, a temporary home, and a bundle whose
// demo songs are written here with the app's own song manager.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestFolderPath.h"
#include "app/AppNotifications.h"
#include "app/AppSettingsKeys.h"
#include "app/home/HomeFakes.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DemoSongsInstaller.h"
#include "app/shell/UIController.h"
#include "assembly/AppAssembly.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/recording/LiveRecController.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "stage/StageSettingsKeys.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stagetools/strips/StageToolsView.h"

namespace fs = std::filesystem;
using tarvo::NotificationCenter;

struct WholeAppTest : ::testing::Test {
  // The running app: `app->` reaches its delegate, `app.reset()` takes the
  // whole assembly apart, as quitting does.
  struct RunningApp {
    std::unique_ptr<AppAssembly> assembly;
    AppDelegate* operator->() const { return &assembly->app(); }
    explicit operator bool() const { return assembly != nullptr; }
    void reset() { assembly.reset(); }
  };

  fs::path home;
  fs::path bundle;
  // What the next launch builds; a test changes them before launch().
  AppAssembly::Options options = headless();
  RunningApp app;

  static AppAssembly::Options headless() {
    AppAssembly::Options o;
    o.window = tarvo::Window::Options{{1024, 768}, 1, true, "test"};
    o.useSensor = false;
    o.fillimagecache = false;
    o.backendFactory = [] { return std::make_unique<tarvo::OfflineAudioBackend>(); };
    o.device = tabletDevice();
    return o;
  }

  void SetUp() override {
    home = testFolderPath("tarvo_app_test_");
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("TARVO_HOME", home.c_str(), 1);
    makeBundle();
    ::setenv("TARVO_RESOURCES", bundle.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    tarvo::Animator::shared().resetForTests();
    tarvo::AlertView::resetForTests();
    tarvo::Screen::setScale(1);
    UIController::setFreeSpaceOverrideForTests(100000);
    writeBundleSongs();
    // A user who has seen the tutorial: a new song is a plain one (the tutorial's tests clear this).
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
  }
  void TearDown() override {
    app.reset();
    tarvo::DispatchQueue::global().waitIdle();
    tarvo::AlertView::resetForTests();
    UIController::setFreeSpaceOverrideForTests(-1);
    tarvo::RunLoop::main().resetForTests();
    tarvo::Animator::shared().resetForTests();
    tarvo::UserDefaults::resetForTests();
    fs::remove_all(home);
  }

  std::string songsDir() const { return tarvo::AppPaths::documents() + "/.data/tarvo"; }
  std::string shotsDir() const { return tarvo::AppPaths::documents() + "/.data/screenshot"; }
  void writeFile(const std::string& path, const std::string& text = "song") { std::ofstream(path) << text; }
  // The file's bytes ("" when it cannot be read), copied a buffer at a time:
  // read a character at a time, a song took a second in the sanitized tree.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    return bytes.str();
  }
  static void advance(double seconds) { tarvo::RunLoop::main().advance(seconds); }
  // A big library, cheaply: `count` copies of the first demo song (one
  // ball), after the demos in the row, each with a small picture as the app
  // leaves one, but for the newest few: the home page's catch-up, which looks
  // at the newest songs first, still makes theirs while the row moves. Needs
  // the demos installed (a launch); the next launch lists them.
  void addSongCopies(int count) {
    constexpr int kWithoutPicture = 10;
    fs::create_directories(shotsDir());
    for (int i = 0; i < count; ++i) {
      const std::string name = std::to_string(30000000000000LL + i);
      fs::copy_file(songsDir() + "/0000", songsDir() + "/" + name);
      if (i < count - kWithoutPicture) fs::copy_file(home / "shot.jpg", shotsDir() + "/" + name + "@2x.jpg");
    }
  }

  // The generated resources, plus a small picture for each demo song.
  void makeBundle() {
    bundle = home / "bundle";
    fs::create_directories(bundle);
    for (const auto& e : fs::directory_iterator(TARVO_BUILD_RESOURCES))
      fs::create_symlink(e.path(), bundle / e.path().filename());
    const auto shot = home / "shot.jpg";
    tarvo::Image::blank(188, 141)->writeJPEG(shot.string(), 90);
    for (int i = 0; i < 20; ++i) {
      const std::string r = DemoSongsInstaller::formatimgname(i);
      fs::remove(bundle / (r + "@2x.jpg"));
      fs::copy_file(shot, bundle / (r + "@2x.jpg"));
    }
  }

  // Demo songs "0000".."0019" (locked) and "homestage": each a new song with
  // one ball above its floor, saved by the app's song manager and moved into
  // the bundle. They are the same for every test, so a program makes them once,
  // in a home of their own that its tests never see, and each test's bundle
  // gets a copy of the files.
  void writeBundleSongs() {
    static std::vector<std::pair<std::string, std::string>> made;
    if (made.empty()) made = makeBundleSongs();
    // Every test of a program whose songs could not all be made says so.
    ASSERT_EQ(made.size(), 21u) << "the demo songs could not be made";
    // The bundle's entries link to the build's resources: each song replaces its link.
    for (const auto& [name, bytes] : made) {
      fs::remove(bundle / name);
      std::ofstream(bundle / name, std::ios::binary) << bytes;
    }
    // As on a machine that never ran the app (its Documents folder has the app's hidden folder).
    fs::create_directories(tarvo::AppPaths::documents() + "/.data");
  }
  // Each song's file name and bytes, written by an app living in a home of
  // its own, which is gone afterwards; this test's home and state are back as
  // they were.
  std::vector<std::pair<std::string, std::string>> makeBundleSongs() {
    std::vector<std::pair<std::string, std::string>> songs;
    const fs::path writerHome = testFolderPath("tarvo_app_songs_");
    fs::remove_all(writerHome);
    fs::create_directories(writerHome);
    ::setenv("TARVO_HOME", writerHome.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    {
      AppAssembly writer(headless());
      MSongManager& m = MSongManager::instance();
      for (int i = 0; i <= 20; ++i) {
        const std::string r = i < 20 ? DemoSongsInstaller::formatimgname(i) : "homestage";
        MStage stage(0);
        m.song_new(stage);
        stage.objectsadd(MObjectBasic::make(&stage, i % 4, 0, cpv(200 + 30 * i, 300), 0.5f));
        if (!m.song_save(&stage)) break;
        m.waitforwrites();
        const std::string saved = m.getFilePath(m.currentsongfilename());
        // Demo songs travel locked, as the demo generator writes them.
        if (i < 20 && !m.song_setlocked(saved, true)) break;
        songs.emplace_back(r, read(saved));
        stage.releaseprepare();
      }
    }
    tarvo::DispatchQueue::global().waitIdle();
    ::setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    tarvo::Animator::shared().resetForTests();
    tarvo::AlertView::resetForTests();
    fs::remove_all(writerHome);
    return songs;
  }

  void launch() {
    app.assembly = std::make_unique<AppAssembly>(options);
    ASSERT_TRUE(app.assembly->launch());
    advance(2.0);
  }
  ViewController& vc() { return *app->viewController(); }
  // The stage page's home button.
  void goHome() { app.assembly->stageTools()->home(); }

  void tap(tarvo::Point p) {
    app->window()->tap(p);
    advance(0.05);
  }
  void tapTile(const std::string& name) {
    HomeSongView* t = vc().homeview()->showtile(name);
    ASSERT_NE(t, nullptr) << "no tile " << name;
    const tarvo::Rect b = t->bounds();
    tap(t->convertPointTo({b.midX(), b.midY()}, nullptr));
    advance(0.3);
  }
  // The next buffer of engine output. A device pulls a buffer only when the
  // last one has played, while this thread pulls as fast as it can: a take
  // being recorded would fall a whole ring behind its writer thread whenever
  // that thread is not scheduled for a while. So, as the offline pass does,
  // the pull waits until the take's writer has room for the buffer.
  static void pullBuffer(float* left, float* right, uint32_t frames) {
    LiveRecController& live = LiveRecController::instance();
    for (int wait = 0; wait < 100000 && !live.writerHasRoomFor(frames); ++wait) ::usleep(100);
    AudioEngine::instance().offlineBackend()->pull(left, right, frames);
  }
  // The peak of the next second of engine output.
  static float renderPeak() {
    std::vector<float> l(512), r(512);
    float peak = 0;
    for (int i = 0; i < 86; ++i) {
      pullBuffer(l.data(), r.data(), 512);
      for (size_t k = 0; k < l.size(); ++k) peak = std::max({peak, std::fabs(l[k]), std::fabs(r[k])});
    }
    return peak;
  }
  // A tap on the stage places a ball; after it has fallen, what the engine played.
  float placeBallAndListen(MStage& stage) {
    stage.physic_shape_type = 0;
    const size_t before = stage.objects().size();
    tap({512, 300});
    EXPECT_EQ(stage.objects().size(), before + 1);
    float peak = 0;
    for (int i = 0; i < 6; ++i) {
      advance(0.5);
      peak = std::max(peak, renderPeak());
    }
    return peak;
  }
};
