// Test rig for the sound engine: a fresh engine on the offline back end, fake
// collaborators that record what the engine asks of them, a temporary home and
// bundle with sample files written at test time.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestFolderPath.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "platform/audio/AudioBuffers.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"

namespace enginetest {

namespace fs = std::filesystem;

struct FakeShell : AppShellServices {
  bool light = false;
  bool lightrender() const override { return light; }
};

struct FakeIaa : MidiInterAppServices {
  bool connected = false;
  double offset = 0;
  uint64_t sync = 0;
  int startCalls = 0;
  std::vector<std::string>* log = nullptr;
  void startEngine() override {
    ++startCalls;
    if (log) log->push_back("iaa.startEngine");
  }
  bool isConnected() const override { return connected; }
  double framesOffset() const override { return offset; }
  uint64_t syncFramesOffset() const override { return sync; }
};

struct FakeCollaborators : EngineCollaborators {
  bool playing = false;
  bool backgroundMode = false;
  int playPauseCalls = 0, playCalls = 0, buildCalls = 0, teardownCalls = 0;
  std::vector<std::string> log;
  bool sequencerIsPlaying() const override { return playing; }
  void playPause() override {
    ++playPauseCalls;
    playing = !playing;
  }
  void play() override {
    ++playCalls;
    playing = true;
  }
  void sessionManagerInitEngine() override { log.push_back("sessionManager.initEngine"); }
  void effectControllerBuildEngine() override {
    ++buildCalls;
    log.push_back("effects.buildEngine");
  }
  void effectControllerTeardownEngine() override { ++teardownCalls; }
  bool backgroundModeOn() const override { return backgroundMode; }
};

// Records the engine's notifications from the default centre.
struct PostRecorder {
  std::vector<std::pair<std::string, tarvo::Value>> posted;
  std::vector<tarvo::ObserverToken> tokens;
  std::vector<std::string>* log = nullptr;
  PostRecorder() {
    for (const char* name : {EngineNotifications::kSoundEngineIsReady, EngineNotifications::kUpdateMaxSteps,
                             EngineNotifications::kUpdateVuMeter})
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(name, [this](const tarvo::Notification& n) {
        posted.push_back({n.name, n.object});
        if (log) log->push_back("post " + n.name);
      }));
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& p : posted) n += p.first == name;
    return n;
  }
};

// A stand-in document: the engine only tests whether one is set.
inline std::shared_ptr<Session> fakeSession() {
  auto holder = std::make_shared<int>(0);
  return std::shared_ptr<Session>(holder, reinterpret_cast<Session*>(holder.get()));
}

// Writes a mono or stereo float file; sample i of channel c is f(c, i).
inline void writeSample(const fs::path& path, int frames, std::function<float(int, int)> f, int rate = 44100,
                        int channels = 1, int format = SF_FORMAT_CAF | SF_FORMAT_FLOAT) {
  fs::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* s = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(s, nullptr) << sf_strerror(nullptr) << " " << path;
  std::vector<float> data(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) data[static_cast<size_t>(i) * channels + c] = f(c, i);
  sf_writef_float(s, data.data(), frames);
  sf_close(s);
}

// S[i] = (i + 1) / 1000: never zero, so the end of a note shows.
inline float ramp(int, int i) { return (i + 1) / 1000.0f; }

class EngineTest : public ::testing::Test {
 protected:
  fs::path root, bundle, home;
  FakeShell shell;
  FakeIaa iaa;
  FakeCollaborators collab;
  PostRecorder posts;
  std::function<std::unique_ptr<tarvo::AudioBackend>()> backendFactory = [] {
    return std::make_unique<tarvo::OfflineAudioBackend>();
  };

  void SetUp() override {
    root = testFolderPath("tarvo_engine_");
    fs::remove_all(root);
    bundle = root / "resources";
    home = root / "home";
    fs::create_directories(bundle);
    fs::create_directories(home / "Documents");
    setenv("TARVO_HOME", home.c_str(), 1);
    setenv("TARVO_RESOURCES", bundle.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    writeSample(bundle / "ramp_1.caf", 1000, ramp);
    writeSample(bundle / "metronome.caf", 100, ramp);
    posts.log = &collab.log;
  }

  void TearDown() override {
    AudioEngine::resetForTests();
    fs::remove_all(root);
    tarvo::AppPaths::resetForTests();
  }

  // A started engine with a current document.
  AudioEngine& startEngine(bool withSession = true) {
    AudioEngine::resetForTests();
    return startEngineKeepingWiring(withSession);
  }

  // Same, on the engine instance as the test prepared it.
  AudioEngine& startEngineKeepingWiring(bool withSession = true) {
    AudioEngine& e = AudioEngine::instance();
    e.setBackendFactory(backendFactory);
    e.setAppShellServices(&shell);
    e.setMidiInterAppServices(&iaa);
    e.setCollaborators(&collab);
    e.initEngine();
    if (withSession) {
      e.setCurrentSession(fakeSession());
      e.updateWithSession();
    }
    return e;
  }

  // Renders `frames` frames in device-sized buffers.
  tarvo::AudioBuffers render(uint32_t frames, uint32_t buffer = 256) {
    tarvo::AudioBuffers out(frames);
    tarvo::OfflineAudioBackend* b = AudioEngine::instance().offlineBackend();
    for (uint32_t done = 0; done < frames; done += buffer) {
      const uint32_t n = std::min(buffer, frames - done);
      b->pull(out.left() + done, out.right() + done, n);
    }
    return out;
  }
};

}  // namespace enginetest
