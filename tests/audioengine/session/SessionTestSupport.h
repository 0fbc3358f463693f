// Test environment for the session manager and storages: a private home
// folder, fresh singletons, a manual run-loop clock, and fakes of the engine
// host and the alert presenter that record what they are asked.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audioengine/session/SessionAlertPresenter.h"
#include "audioengine/session/SessionCloudStorage.h"
#include "audioengine/session/SessionHost.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace sessiontest {

// Gives session tests a closed world in which the engine and the alerts are replaced by recorders.
// A test derives from the fixture, whose SetUp creates a temporary home, resets the singletons and
// installs the two fakes as the current ones. The test then acts on the session code, moves time
// forward with advance(), and looks at the fakes' fields, the watched notifications or the data
// folder. TearDown resets the manager before it takes the fakes away.
class FakeHost : public SessionHost {
 public:
  // Plain fields, so a test can preset what the getters report and later read what the setters
  // stored. The track index starts at -1 to tell "never set" from track 0.
  int patternSync = 0, patternIndex = 0, songIndex = 0, trackIndex = -1;
  bool background = false;
  // Pauses asked for on behalf of a session are counted apart from plain ones, and resumes
  // likewise.
  int pauses = 0, resumes = 0, updates = 0, stops = 0, pausesFromSession = 0, resumesFromSession = 0;
  // Keeps the sessions in the order they were handed over, and keeps them alive, since it holds
  // shared pointers.
  std::vector<std::shared_ptr<Session>> engineSessions;

  int sequencerPatternSync() const override { return patternSync; }
  int sequencerCurrentPatternIndex() const override { return patternIndex; }
  int sequencerCurrentSongIndex() const override { return songIndex; }
  void setSequencerCurrentTrackIndex(int row) override { trackIndex = row; }
  void setSequencerCurrentSongIndex(int index) override { songIndex = index; }
  void setSequencerCurrentPatternIndex(int index) override { patternIndex = index; }
  void sequencerStopAndResetSong() override { ++stops; }
  void engineSetMixerVolume(float, int) override {}
  void engineSetMixerPan(float, int) override {}
  void enginePauseFromSession() override { ++pausesFromSession; }
  void engineResumeFromSession() override { ++resumesFromSession; }
  void enginePause() override { ++pauses; }
  void engineResume() override { ++resumes; }
  void engineSetCurrentSession(std::shared_ptr<Session> s) override {
    engineSessions.push_back(std::move(s));
  }
  void updateEnginePartsWithSession() override { ++updates; }
  bool applicationIsInBackground() const override { return background; }
};

class FakePresenter : public SessionAlertPresenter {
 public:
  // Alerts are stored and not answered.
  std::vector<SessionAlert> alerts;
  void showAlert(const SessionAlert& a) override { alerts.push_back(a); }
};

class SessionEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    presenter_.alerts.clear();
    tokens_.clear();
    posted_.clear();
    // mkdtemp overwrites the six X characters in place, so the path must be in a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvo-session-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    home_ = tmpl;
    // The variable must be set before the paths are reset and before documents() is asked for
    // below.
    setenv("TARVO_HOME", home_.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    // The manager is reset before the fakes are installed, so a test's first use of it finds them
    // in place.
    SessionManager::resetForTests();
    SessionHost::setCurrent(&host_);
    SessionAlertPresenter::setCurrent(&presenter_);
    SessionCloudStorage::setContainerPath(home_ + "/Container");
    dataDir_ = tarvo::AppPaths::documents() + "/.data";
    std::filesystem::create_directories(dataDir_);
  }
  void TearDown() override {
    // Runs while the host and presenter are still installed; both are members of this fixture and
    // outlive TearDown.
    SessionManager::resetForTests();
    SessionHost::setCurrent(nullptr);
    SessionAlertPresenter::setCurrent(nullptr);
    tarvo::RunLoop::main().resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::UserDefaults::resetForTests();
    std::error_code ec;
    // The error_code overload does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(home_, ec);
    unsetenv("TARVO_HOME");
    tarvo::AppPaths::resetForTests();
  }

  // Moves the manual clock in 10 ms steps, so that chains of main-queue tasks
  // (completions queued by completions) run as they would in a live loop.
  void advance(double seconds) {
    // Adding 0.5 rounds to the nearest step: 0.25 s makes 25 steps and 0.024 s makes 2. Even
    // advance(0) runs one step, which lets queued tasks go.
    for (int i = 0, n = static_cast<int>(seconds / 0.01 + 0.5); i < std::max(n, 1); ++i)
      tarvo::RunLoop::main().advance(0.01);
  }

  // Counts posts of the given names.
  void watch(const std::vector<std::string>& names) {
    // Only posts made after this call are recorded, so watch before triggering the action.
    for (const auto& n : names)
      tokens_.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted_.push_back(note); }));
  }
  // A name that was not watched gives 0, the same as one that was not posted.
  int postCount(const std::string& name) const {
    int n = 0;
    for (const auto& p : posted_) n += p.name == name;
    return n;
  }

  std::vector<std::string> dataFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dataDir_))
      out.push_back(e.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare against a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string home_, dataDir_;
  FakeHost host_;
  FakePresenter presenter_;
  std::vector<tarvo::ObserverToken> tokens_;
  std::vector<tarvo::Notification> posted_;
};

}  // namespace sessiontest
