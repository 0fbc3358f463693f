// The whole app headless: the real song manager, stage, touch handler and
// sound engine on the offline back end, launched by the application delegate
// over a bundle whose demo songs are written here with the song manager.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/AppNotifications.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppServices.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/ShellFakes.h"
#include "app/shell/SongManagerAdapter.h"
#include "app/shell/SongManagerServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "stage/StageSettingsKeys.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/song/MSongManager.h"

namespace fs = std::filesystem;
using tarvo::NotificationCenter;

struct WholeAppTest : ShellFixture {
  SongManagerAdapter songmanager;
  SongManagerServices songservices;
  std::unique_ptr<AppDelegate> app;
  // Adds to the launch options (the stage tools' install hook).
  std::function<void(AppDelegate::LaunchOptions&)> launchOptions;

  void SetUp() override {
    ShellFixture::SetUp();
    window->detachFromRunLoop();
    AudioEngine::resetForTests();
    MScaleManager::resetForTests();
    MKitManager::resetForTests();
    MSongManager::resetForTests();
    songservices.install();
    AudioEngine::instance().setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
    writeBundleSongs();
  }
  void TearDown() override {
    app.reset();
    songservices.uninstall();
    MSongManager::resetForTests();
    AudioEngine::resetForTests();
    MScaleManager::resetForTests();
    MKitManager::resetForTests();
    ShellFixture::TearDown();
  }

  // Demo songs "0000".."0019" (locked) and "homestage": each a new song with
  // one ball above its floor, saved by the song manager and moved into the bundle.
  void writeBundleSongs() {
    fs::create_directories(songsDir());
    for (int i = 0; i <= 20; ++i) {
      const std::string r = i < 20 ? DemoSongsInstaller::formatimgname(i) : "homestage";
      MStage stage(0);
      MSongManager& m = MSongManager::instance();
      m.song_new(stage);
      stage.objectsadd(MObjectBasic::make(&stage, i % 4, 0, cpv(200 + 30 * i, 300), 0.5f));
      ASSERT_TRUE(m.song_save(&stage)) << r;
      m.waitforwrites();
      const std::string saved = m.getFilePath(m.currentsongfilename());
      // Demo songs travel locked, as the demo generator writes them.
      if (i < 20) {
        ASSERT_TRUE(m.song_setlocked(saved, true)) << r;
      }
      fs::remove(bundle / r);
      fs::copy_file(saved, bundle / r);
      fs::remove(saved);
      stage.releaseprepare();
    }
    MSongManager::resetForTests();
    tarvo::UserDefaults::standard().removeObjectForKey(StageSettingsKeys::kSongNumberInc);
  }

  void launch() {
    app = std::make_unique<AppDelegate>();
    AppDelegate::LaunchOptions o;
    o.window = tarvo::Window::Options{{1024, 768}, 1, true, "test"};
    o.services.songs = &songmanager;
    o.services.fillimagecache = false;
    if (launchOptions) launchOptions(o);
    ASSERT_TRUE(app->didFinishLaunching(o));
    advance(2.0);
  }
  ViewController& vc() { return *app->viewController(); }

  void tap(tarvo::Point p) {
    app->window()->tap(p);
    advance(0.05);
  }
  void tapTile(const std::string& name) {
    for (HomeSongView* t : vc().homeview()->tiles())
      if (t->filename() == name) {
        vc().homeview()->songsscrollview()->setContentOffset({t->frame().minX() - 100, 0}, false);
        const tarvo::Rect b = t->bounds();
        tap(t->convertPointTo({b.midX(), b.midY()}, nullptr));
        advance(0.3);
        return;
      }
    FAIL() << "no tile " << name;
  }
  // The peak of the next second of engine output.
  static float renderPeak() {
    std::vector<float> l(512), r(512);
    float peak = 0;
    for (int i = 0; i < 86; ++i) {
      AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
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
// The whole app with the real stage and engine adapters in AppServices, as main
// sets them (the shell fixture registers fakes there).
struct RealServicesAppTest : WholeAppTest {
  StageServicesAdapter stageservices;
  EngineServicesAdapter engineservices;

  void SetUp() override {
    WholeAppTest::SetUp();
    AppServices::setStage(&stageservices);
    AppServices::setEngine(&engineservices);
  }
};
