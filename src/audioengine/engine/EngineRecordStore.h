// Keeps the engine record: loads it (or makes a new one) when the engine is
// created, and rewrites it at most once per 2-second tick after it was marked
// (every master-volume change marks it). The archive is made on the main
// thread and written atomically on a worker queue; a tick skips while the app
// is in the background or a live recording runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audioengine/engine/AudioEngineSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

class EngineRecordStore {
 public:
  static constexpr double kAutoSaveInterval = 2.0;

  // Whether a tick must wait: app in the background, or live recording.
  struct Gates {
    std::function<bool()> appIsInBackground;
    std::function<bool()> liveRecording;
  };

  explicit EngineRecordStore(Gates gates = {});
  ~EngineRecordStore();

  static std::string folderPath();  // Documents/.data/savedSessions
  static std::string filePath();    // .../audioEngineSession

  void initSavedSession();
  void initAutoSaveSessionTimer();
  void autoSaveSession();
  void doSaveSession() { runSaveSession_ = true; }
  // Archives the record and writes it on the worker queue.
  void saveSession();
  // Waits for pending writes (tests, shutdown).
  void waitForWrites();

  const AudioEngineSession& savedSession() const { return *savedSession_; }
  std::string getUserUUID() const { return savedSession_->userUUID(); }
  bool isSameUser(const std::string& id) const { return id == getUserUUID(); }
  bool runSaveSession() const { return runSaveSession_; }

 private:
  Gates gates_;
  std::shared_ptr<AudioEngineSession> savedSession_;
  bool runSaveSession_ = false;
  tarvo::RunLoop::TimerId timer_{};
  bool hasTimer_ = false;
  tarvo::DispatchQueue queue_{"tarvo.audioEngine.record"};
};
