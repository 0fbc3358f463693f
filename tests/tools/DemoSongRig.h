// A demo song of the bundle installed and opened on a stage the way the home
// page opens it, with the sound engine wired on the offline back end and the
// main run loop on the manual clock; play() plays it live (physics stepped
// once per 1/60 s, audio pulled in between).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stage/world/TutorialServices.h"

namespace demotest {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kFps = 60;

// One note the engine was asked to play.
struct Note {
  double time;
  int slot;        // sample slot: 6 × family + sample
  float pitch;     // playback rate
  int scaleIndex;  // the custom scale in use when it played
};

// Counts the bodies the stage removes at its bounds.
struct BoundsCounter : TutorialServices {
  int removed = 0;
  bool active() const override { return false; }
  void shapes_boundsremove() override { ++removed; }
};

// What a 30 s play of one song gave.
struct Render {
  std::vector<float> left, right;
  int boundsRemovedIn10s = 0;
  int boundsRemoved = 0;
  int notes = 0;  // notes the engine was asked to play
  std::vector<Note> played;
  size_t bodiesAt10s = 0;
  float peak = 0;
  // RMS of each 5-second window of the mix.
  std::vector<float> windowRms;
};

class DemoSongRig {
 public:
  DemoSongRig() {
    char tmpl[] = "/tmp/tarvo_demos_XXXXXX";
    home_ = mkdtemp(tmpl);
    setenv("TARVO_HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents());
    tarvo::UserDefaults::resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    AudioEngine::resetForTests();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    EffectController::resetForTests();
    LiveRecController::resetForTests();
    ExportRecController::resetForTests();
    MKitManager::resetForTests();
    MScaleManager::resetForTests();
    MSongManager::resetForTests();
    MStage::setTutorialServices(&bounds_);
    AudioEngine& engine = AudioEngine::instance();
    engine.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
    wiring_ = std::make_unique<EngineWiring>(engine, Sequencer::instance());
    wiring_->attach();
    engine.initEngine();
  }

  ~DemoSongRig() {
    stage_.reset();
    AudioEngine::instance().stopEngine();
    wiring_.reset();
    AudioEngine::resetForTests();
    MSongManager::resetForTests();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    EffectController::resetForTests();
    MKitManager::resetForTests();
    MScaleManager::resetForTests();
    MStage::setTutorialServices(nullptr);
    tarvo::RunLoop::main().resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::UserDefaults::resetForTests();
    std::error_code ec;
    fs::remove_all(home_, ec);
    tarvo::AppPaths::resetForTests();
  }

  // Installs the bundle song into the song folder, as the first launch does,
  // and opens it on a new stage of the given mode.
  bool open(const std::string& name, int mode) {
    stage_ = std::make_unique<MStage>(mode);
    stage_->setClock([] { return tarvo::RunLoop::main().now(); });
    if (name == "homestage") return MSongManager::instance().song_load(*stage_, name);
    fs::create_directories(MSongManager::songsfolder());
    std::error_code ec;
    fs::copy_file(fs::path(TARVO_BUILD_RESOURCES) / name, MSongManager::getFilePath(name), ec);
    return !ec && MSongManager::instance().song_load(*stage_, name);
  }

  Render play(int seconds) {
    Render r;
    MStage& stage = *stage_;
    stage.physic_loop_step();  // as the home page does right after loading
    stage.play();
    tarvo::OfflineAudioBackend& out = *AudioEngine::instance().offlineBackend();
    const int perFrame = kRate / kFps;
    r.left.resize(static_cast<size_t>(seconds) * kRate);
    r.right.resize(r.left.size());
    const bool logNotes = std::getenv("TARVO_DEMO_NOTES") != nullptr;
    AudioEngine& engine = AudioEngine::instance();
    int lastVoice = engine.currentSoundIndex() % engine.maxTracks();
    for (int f = 0; f < seconds * kFps; ++f) {
      const size_t at = static_cast<size_t>(f) * perFrame;
      out.pull(&r.left[at], &r.right[at], perFrame);
      tarvo::RunLoop::main().advance(1.0 / kFps);
      stage.physic_loop_step();
      // Notes started this frame: the voice ring moved on by one per note.
      const int voice = engine.currentSoundIndex() % engine.maxTracks();
      for (int v = lastVoice; v != voice; v = (v + 1) % engine.maxTracks()) {
        ++r.notes;
        const SoundInstanceStruct& s = engine.soundInstance((v + 1) % engine.maxTracks());
        r.played.push_back({f / double(kFps), s.audioDataIndex.load(), s.pitch.load(),
                            MScaleManager::instance().customscaleindex()});
        if (logNotes)
          std::fprintf(stderr, "note %6.2f s slot %2d pitch %.3f\n", f / double(kFps),
                       s.audioDataIndex.load(), s.pitch.load());
      }
      lastVoice = voice;
      if (f == 10 * kFps - 1) {
        r.boundsRemovedIn10s = bounds_.removed;
        r.bodiesAt10s = stage.objects().size();
      }
    }
    r.boundsRemoved = bounds_.removed;
    for (size_t i = 0; i < r.left.size(); ++i)
      r.peak = std::max({r.peak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    const size_t window = 5 * kRate;
    for (size_t w = 0; w + window <= r.left.size(); w += window) {
      double sum = 0;
      for (size_t i = w; i < w + window; ++i) sum += r.left[i] * r.left[i] + r.right[i] * r.right[i];
      r.windowRms.push_back(static_cast<float>(std::sqrt(sum / (2.0 * window))));
    }
    return r;
  }

  MStage& stage() { return *stage_; }

 private:
  std::string home_;
  BoundsCounter bounds_;
  std::unique_ptr<EngineWiring> wiring_;
  std::unique_ptr<MStage> stage_;
};

}  // namespace demotest
