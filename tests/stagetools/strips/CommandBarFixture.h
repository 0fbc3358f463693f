// The command bar on a headless tablet window with the manual clock: the real
// sound engine on the offline back end (with the output receiver that feeds
// the live recorder), the real kit and song managers, a new song on a real
// stage of the stage page, and a tutorial that can be switched on and told to
// refuse.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "app/home/HomeFakes.h"
#include "app/shell/SongManagerServices.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stagetools/services/StageToolsServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"
#include "stagetools/SamePicture.h"
#include "stagetools/strips/StageToolsCommandView.h"

struct FakeStageToolsTutorial : StageToolsTutorialServices {
  bool on = false, allow = true;
  std::vector<int> asked, reported;
  bool active() const override { return on; }
  bool toolsactionenabled(int a) const override {
    const_cast<FakeStageToolsTutorial*>(this)->asked.push_back(a);
    return allow;
  }
  void checktoolsaction(int a) override { reported.push_back(a); }
};

struct CommandBarFixture : HomeFixture {
  SongManagerServices songservices;
  std::unique_ptr<EngineWiring> wiring;
  FakeStageToolsTutorial bartutorial;
  std::shared_ptr<MStage> stage;
  std::shared_ptr<StageToolsCommandView> bar;

  void SetUp() override {
    HomeFixture::SetUp();
    tarvo::UserDefaults::resetForTests();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    AudioEngine::resetForTests();
    MScaleManager::resetForTests();
    MKitManager::resetForTests();
    MSongManager::resetForTests();
    LiveRecController::resetForTests();
    LiveRecController::instance().freeSpace = [] { return uint64_t{1} << 40; };
    songservices.install();
    AudioEngine& engine = AudioEngine::instance();
    engine.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
    wiring = std::make_unique<EngineWiring>(engine, Sequencer::instance());
    wiring->attach();
    engine.initEngine();
    stage = std::make_shared<MStage>(0);
    MSongManager::instance().song_new(*stage);
    UIController::instance().stage = stage;
    StageToolsServices::setTutorial(&bartutorial);
  }
  void TearDown() override {
    if (bar) bar->removeFromSuperview();
    bar.reset();
    StageToolsServices::setTutorial(nullptr);
    UIController::instance().stage.reset();
    if (stage) stage->releaseprepare();
    stage.reset();
    MSongManager::resetForTests();
    tarvo::DispatchQueue::global().waitIdle();
    AudioEngine::instance().stopEngine();
    wiring.reset();
    songservices.uninstall();
    LiveRecController::resetForTests();
    AudioEngine::resetForTests();
    SessionManager::resetForTests();
    MKitManager::resetForTests();
    MScaleManager::resetForTests();
    HomeFixture::TearDown();
    tarvo::UserDefaults::resetForTests();
  }

  // The bar on screen, faded in and shown, as the top bar leaves it.
  void makebar() {
    bar = std::make_shared<StageToolsCommandView>();
    window->rootView().addSubview(bar);
    bar->setAlpha(1);
    bar->show();
  }
  // The tablet interface at screen scale `scale` with the stage current, and
  // a window of its size to take pictures of.
  std::unique_ptr<tarvo::Window> tabletwindow(double scale) {
    tarvo::Screen::setScale(scale);
    DeviceSettings device = tabletDevice();
    device.screenScale = scale;
    UIController::resetForTests(device);
    UIController::instance().stage = stage;
    return std::make_unique<tarvo::Window>(tarvo::Window::Options{{1024, 768}, scale, true, "test"});
  }
  // A finger tap in the middle of a view.
  void tap(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    window->tap(v.convertPointTo({b.midX(), b.midY()}, nullptr));
    advance(0.05);
  }
  // Renders `buffers` engine buffers, then lets the main loop take the news.
  void render(int buffers) {
    std::vector<float> l(512), r(512);
    for (int i = 0; i < buffers; ++i) {
      AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
      advance(0);
    }
  }
  static bool shows(const MButton* b, const char* picture) {
    return samepicture(b->getimgview()->image(), picture);
  }
  // Frames of a WAV file, -1 when it cannot be read as one.
  static long wavframes(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV ? long(info.frames) : -1;
  }
};
