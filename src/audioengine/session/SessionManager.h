// SessionManager: the process-wide holder of the current Session (every reader,
// the render thread included, takes it from here), the time-stamp file names,
// and a storage of Sessions as separate documents that the app never starts:
// local session files under Documents/.data listed by session refs, and the
// cloud-container storage (SessionCloudStorage).
//
// The render thread reads the current Session through a raw atomic pointer
// (currentSessionForRender). A replaced Session is kept alive until the render
// thread has completed two cycles after the swap (renderCycleCompleted), so a
// cycle that picked up the old pointer never sees it freed.
//
// Everything else runs on the main thread. The background save encodes on the
// main thread and writes the file atomically on a worker queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audioengine/session/Session.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"

class SessionCloudStorage;

class SessionManager {
 public:
  static constexpr int kStorageLocal = 0;
  static constexpr int kStorageCloud = 1;
  static constexpr double kAutoSaveInterval = 2.0;
  static constexpr double kSessionRefsDelay = 0.25;
  static constexpr const char* kUntitledName = "UNTITLED SONG";

  // One entry of the local session list (newest first).
  struct SessionRef {
    std::string name;
    bool isLocked = false;
    std::string fileName;
  };

  static SessionManager& instance();
  // A new manager (the assembly owns the app's).
  static std::unique_ptr<SessionManager> make();
  static void resetForTests();
  ~SessionManager();

  // ---- live operations
  void initEngine();
  std::shared_ptr<Session> currentSession() const { return currentSession_; }
  void setCurrentSession(std::shared_ptr<Session> session);
  // Render thread: the current Session without touching reference counts.
  Session* currentSessionForRender() const { return renderSession_.load(std::memory_order_acquire); }
  // Render thread: called once at the end of every render cycle.
  void renderCycleCompleted() { renderEpoch_.fetch_add(1, std::memory_order_release); }
  // Main thread: whether a render thread reads the Session; while none does,
  // replaced Sessions are freed at once.
  void setRenderRunning(bool running);
  void collectRetiredSessions();
  size_t retiredSessionCount() const { return retired_.size(); }

  void pause();
  void resume();
  bool isRunning() const { return isRunning_; }
  // "yyyyMMddHHmmss" in local time. A stamp is never handed out twice, and never
  // names an existing session or user-kit entry: a taken second moves on to the next.
  std::string getInstantDateFileName();
  std::string getFilePath(const std::string& fileName) const;
  void startAutoSave();
  void stopAutoSave();
  void autoSave();
  void updateChanges() { doSave_ = true; }
  void didEnterBackground();
  void willEnterForeground();
  void willTerminate();
  void saveCurrentSession();
  void saveCurrentSessionInBackground();
  void initWithSessionRefs();
  void local_init() {}

  // ---- local storage
  bool sessionRefsIsLoaded() const { return sessionRefs_.has_value(); }
  void sessionRefsAdd(SessionRef ref);
  void checkSessionRefs() {}
  void local_close() { sessionRefs_.reset(); }
  bool checkSessionIndex(int index) const;
  std::string getSessionFileNameAt(int index) const;
  std::string getSessionNameAt(int index) const;
  bool getSessionIsLockedAt(int index) const;
  int getSessionIndexFromFilename(const std::string& fileName) const;
  std::string getCurrentSessionFileName() const { return getSessionFileNameAt(currentSessionIndex_); }
  std::vector<std::string> getSessionNames() const;
  void archiveSession(const Session& session, int index);
  std::shared_ptr<Session> unarchiveSession(int index);
  void newSession(const std::string& name);
  void initWithNewSession(const std::string& name);
  void loadSavedSession(int index);
  void initWithSavedSession(int index);
  void initWithSavedSessionAtLaunch(int index);
  void loadSavedSessionWithFileName(const std::string& fileName);
  void duplicateCurrentSessionWithName(const std::string& name);
  void deleteSessionAt(int index);
  void deleteCurrentSession() { setCurrentSession(nullptr); }
  void renameSessionAt(int index, const std::string& name);
  void renameCurrentSession(const std::string& name);
  void lockSession(int index) { setSessionIsLocked(index, true); }
  void unlockSession(int index) { setSessionIsLocked(index, false); }
  void setSessionIsLocked(int index, bool locked);
  bool sessionIsLocked(int index) const;
  void notificationsUI();
  void undo();
  void redo();
  // Regular session files of Documents/.data (time-stamp names), sorted by name.
  std::vector<std::string> sessionFileNames(bool descending) const;
  static bool isSessionFileName(const std::string& name);

  // ---- plain properties
  int currentSessionIndex() const { return currentSessionIndex_; }
  void setCurrentSessionIndex(int index) { currentSessionIndex_ = index; }
  int storagetype() const { return storagetype_; }
  void setStoragetype(int type) { storagetype_ = type; }
  bool launch() const { return launch_; }
  bool doSave() const { return doSave_; }
  const std::optional<std::vector<SessionRef>>& sessionRefs() const { return sessionRefs_; }
  bool autoSaveIsRunning() const;

  // The cloud-container storage.
  SessionCloudStorage& cloud();
  // Alert answers (the alert presenter calls this).
  void alertView_clickedButtonAtIndex(int buttonIndex);

  // ---- tests
  void setClockForTests(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
  void waitForBackgroundSaves() { saveQueue_.waitIdle(); }

 private:
  SessionManager();
  void giveEngine(std::shared_ptr<Session> session);
  void refreshEngineParts();
  void storeCurrentIndexDefault(int index);
  bool refsUsable() const { return !launch_ && sessionRefs_.has_value(); }
  bool refIndexInside(int index) const {
    return refsUsable() && index >= 0 && index < static_cast<int>(sessionRefs_->size());
  }
  std::shared_ptr<Session> decodeFile(const std::string& fileName);

  struct Retired {
    std::shared_ptr<Session> session;
    uint64_t epoch;
  };

  std::shared_ptr<Session> currentSession_;
  std::atomic<Session*> renderSession_{nullptr};
  std::atomic<uint64_t> renderEpoch_{0};
  bool renderRunning_ = false;
  std::vector<Retired> retired_;

  int currentSessionIndex_ = 0;
  std::optional<std::vector<SessionRef>> sessionRefs_;
  int storagetype_ = kStorageLocal;
  tarvo::TimerId autoSaveTimer_ = 0;
  bool doSave_ = false;
  bool launch_ = false;
  bool isRunning_ = false;
  std::mutex refsLock_;
  std::vector<tarvo::ObserverToken> observers_;
  std::function<std::time_t()> clock_;
  std::time_t lastStamp_ = 0;
  std::unique_ptr<SessionCloudStorage> cloud_;
  tarvo::DispatchQueue saveQueue_{"session-save"};
};
