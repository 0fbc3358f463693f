// The whole app headless: the real song manager, stage, touch handler and
// sound engine on the offline back end, launched by the application delegate
// over a bundle whose demo songs are written here with the song manager.
#include <gtest/gtest.h>

#include <cmath>

#include "app/AppNotifications.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ShellFakes.h"
#include "app/shell/SongManagerAdapter.h"
#include "app/shell/SongManagerServices.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "stage/StageSettingsKeys.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/song/MSongManager.h"

namespace fs = std::filesystem;
using tarvo::NotificationCenter;

namespace {

struct WholeAppTest : ShellFixture {
  SongManagerAdapter songmanager;
  SongManagerServices songservices;
  std::unique_ptr<AppDelegate> app;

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

}  // namespace

TEST_F(WholeAppTest, FirstLaunchSongsStagePageAndHome) {
  launch();
  MSongManager& m = MSongManager::instance();
  // First launch: 20 locked demo songs with their screenshots, listed on the home page.
  auto tiles = vc().homeview()->tiles();
  ASSERT_EQ(tiles.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    const std::string n = DemoSongsInstaller::formatimgname(i);
    EXPECT_TRUE(fs::exists(songsDir() + "/" + n)) << n;
    EXPECT_TRUE(fs::exists(shotsDir() + "/" + n + "@2x.jpg")) << n;
    EXPECT_TRUE(m.songsislocked(n)) << n;
    EXPECT_EQ(tiles[i]->filename(), n);
    EXPECT_TRUE(tiles[i]->islocked());
  }
  ASSERT_NE(vc().homestage(), nullptr);
  EXPECT_FALSE(vc().homestage()->objects().empty());
  // Pictures of the two pages for a person to look at (build folder).
  EXPECT_TRUE(app->window()->snapshotPNG(std::string(TARVO_BINARY_DIR) + "/shell_home.png"));

  // A tap on a tile opens that song playing on the stage page.
  tapTile("0007");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  ASSERT_NE(UIController::instance().stage, nullptr);
  MStage& demo = *UIController::instance().stage;
  EXPECT_EQ(m.currentsongfilename(), "0007");
  EXPECT_TRUE(demo.locked);
  EXPECT_FALSE(demo.paused);
  // A tap on the stage places a ball, which sounds when it lands.
  EXPECT_GT(placeBallAndListen(demo), 0.001f);

  // Home: the locked demo is left as it was.
  const auto demotime = fs::last_write_time(songsDir() + "/0007");
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  advance(0.5);
  EXPECT_EQ(fs::last_write_time(songsDir() + "/0007"), demotime);

  // A new song has its floor line; going home saves it and takes its screenshot.
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(0.5);
  ASSERT_NE(UIController::instance().stage, nullptr);
  MStage& fresh = *UIController::instance().stage;
  bool floor = false;
  for (const auto& o : fresh.objects()) floor = floor || o->kind() == ObjectKind::Line;
  EXPECT_TRUE(floor);
  const std::string name = m.currentsongfilename();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(vc().homeview()->tiles().back()->filename(), name);
  EXPECT_GT(placeBallAndListen(fresh), 0.001f);
  EXPECT_TRUE(app->window()->snapshotPNG(std::string(TARVO_BINARY_DIR) + "/shell_stage.png"));
  fs::remove(MSongManager::screenshotpath(name));
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  advance(0.5);
  EXPECT_TRUE(fs::exists(MSongManager::screenshotpath(name)));
  auto saved = MSongManager::readsong(m.getFilePath(name));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(UIController::instance().currentpage, 0);

  // A second launch changes nothing on disk.
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::documents()))
    if (e.path().filename() != "homestage") before[e.path().string()] = fs::last_write_time(e.path());
  app.reset();
  launch();
  std::map<std::string, fs::file_time_type> after;
  for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::documents()))
    if (e.path().filename() != "homestage") after[e.path().string()] = fs::last_write_time(e.path());
  EXPECT_EQ(before, after);
  EXPECT_EQ(vc().homeview()->tiles().size(), 21u);
}
