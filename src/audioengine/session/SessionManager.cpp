// SessionManager: current Session holder, start-up, autosave and the local
// session-file storage (session refs and Documents/.data files).
#include "audioengine/session/SessionManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/session/SessionCloudStorage.h"
#include "audioengine/session/SessionHost.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Keeps the current Session, swaps it while the render thread may still be using the old one, and
// stores Sessions as files named by date digits. A list of refs, newest first, maps an index to a
// file name, a title and a lock flag; currentSessionIndex_ points into it. Loading or creating
// pauses the engine, saves the old Session, installs the new one, refreshes the engine parts and
// resumes. With cloud storage selected, many calls go to the cloud store instead. A timer saves
// marked changes, and the application's background and terminate events save at once.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// True for a folder too, so a name taken by anything counts as taken.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

SessionManager& SessionManager::instance() {
  return tarvo::ServiceSlot<SessionManager>::get([] { return make(); });
}

std::unique_ptr<SessionManager> SessionManager::make() {
  return std::unique_ptr<SessionManager>(new SessionManager());
}

void SessionManager::resetForTests() {
  tarvo::ServiceSlot<SessionManager>::dropMade();
}

// The archive classes are registered before this manager can decode a file.
SessionManager::SessionManager() : clock_([] { return std::time(nullptr); }) {
  Session::registerArchiveClasses();
}

// The timer calls back into this object, so it is cancelled first. Queued writes are then allowed
// to finish, and the cloud store, which was built with a reference to this manager, goes while the
// members are still alive.
SessionManager::~SessionManager() {
  stopAutoSave();
  saveQueue_.waitIdle();
  cloud_.reset();
}

// ---- current Session

void SessionManager::setCurrentSession(std::shared_ptr<Session> session) {
  // Setting the same Session again must not put it on the retired list while it is still current.
  if (session == currentSession_) return;
  // The new pointer is published before the old Session is retired and the epoch is read, so the
  // recorded epoch is not older than the swap. The retired list keeps the old Session alive for a
  // render cycle that already loaded its pointer.
  renderSession_.store(session.get(), std::memory_order_release);
  if (currentSession_)
    retired_.push_back({std::move(currentSession_), renderEpoch_.load(std::memory_order_acquire)});
  currentSession_ = std::move(session);
  collectRetiredSessions();
}

// Stopping the render lets the retired Sessions go at once, without waiting for the epoch.
void SessionManager::setRenderRunning(bool running) {
  renderRunning_ = running;
  collectRetiredSessions();
}

void SessionManager::collectRetiredSessions() {
  const uint64_t now = renderEpoch_.load(std::memory_order_acquire);
  // While rendering runs, a Session retired at epoch 40 is held through 41 and released from 42
  // on.
  std::erase_if(retired_, [&](const Retired& r) { return !renderRunning_ || now >= r.epoch + 2; });
}

void SessionManager::giveEngine(std::shared_ptr<Session> session) {
  if (auto* host = SessionHost::current()) host->engineSetCurrentSession(std::move(session));
}

void SessionManager::refreshEngineParts() {
  if (auto* host = SessionHost::current()) host->updateEnginePartsWithSession();
}

void SessionManager::storeCurrentIndexDefault(int index) {
  auto& defaults = tarvo::UserDefaults::standard();
  defaults.setInteger(EngineSettingsKeys::kCurrentSessionIndex, index);
  defaults.synchronize();
}

// ---- start-up, run state, autosave

void SessionManager::initEngine() {
  // From here until initWithSessionRefs runs there is no ref list, and launch_ makes
  // checkSessionIndex accept any index.
  pause();
  launch_ = true;
  setCurrentSession(nullptr);
  sessionRefs_.reset();
  isRunning_ = false;
  startAutoSave();
  auto& center = tarvo::NotificationCenter::defaultCenter();
  observers_.clear();
  observers_.push_back(center.addObserver(EngineNotifications::kAppDidEnterBackground,
                                          [this](const auto&) { didEnterBackground(); }));
  observers_.push_back(center.addObserver(EngineNotifications::kAppWillEnterForeground,
                                          [this](const auto&) { willEnterForeground(); }));
  observers_.push_back(
      center.addObserver(EngineNotifications::kAppWillTerminate, [this](const auto&) { willTerminate(); }));
  local_init();
  auto& loop = tarvo::RunLoop::main();
  loop.performOnMain(
      [] { tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kIcloudUpdateSwitch); });
  // The callback looks up the existing manager instead of capturing this. If the manager was
  // dropped during the delay, nothing is touched and no new one is made.
  loop.performAfterDelay(kSessionRefsDelay, [] {
    tarvo::RunLoop::main().performOnMain([] {
      if (SessionManager* m = tarvo::ServiceSlot<SessionManager>::existing()) m->initWithSessionRefs();
    });
  });
  // Cleared last, so that start-up itself leaves no autosave pending.
  doSave_ = false;
}

void SessionManager::initWithSessionRefs() {
  {
    // The list starts empty and launch ends under the same lock; the notification is queued after
    // the lock is released. From now on indexes are tested against the list.
    std::lock_guard<std::mutex> lock(refsLock_);
    sessionRefs_.emplace();
    launch_ = false;
  }
  tarvo::RunLoop::main().performOnMain(
      [] { tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kSessionRefsLoaded); });
}

void SessionManager::pause() {
  isRunning_ = false;
  if (auto* host = SessionHost::current()) host->enginePause();
}

void SessionManager::resume() {
  isRunning_ = true;
  if (auto* host = SessionHost::current()) host->engineResume();
}

std::string SessionManager::getInstantDateFileName() {
  // Starting at least one second after the last stamp keeps names apart: two calls at 12:00:05
  // give names ending in 120005 and 120006. It also covers a clock that was set back.
  std::time_t t = std::max(clock_(), lastStamp_ + 1);
  for (;;) {
    std::tm local{};
    char buf[32];
    const size_t n = localtime_r(&t, &local) ? std::strftime(buf, sizeof(buf), "%Y%m%d%H%M%S", &local) : 0;
    // Reached only when the time cannot be converted or formatted.
    if (n == 0) return "0000000";
    std::string name(buf, n);
    // The refs are searched too, because a ref is added before its file is written.
    if (!exists(getFilePath(name)) && !exists(getFilePath("userkit/" + name)) &&
        getSessionIndexFromFilename(name) < 0) {
      lastStamp_ = t;
      return name;
    }
    ++t;
  }
}

// Only builds the path; the writing methods create the folder themselves.
std::string SessionManager::getFilePath(const std::string& fileName) const {
  return tarvo::AppPaths::documents() + "/.data/" + fileName;
}

void SessionManager::startAutoSave() {
  // Cancels an earlier timer, so repeated starts leave just one running.
  stopAutoSave();
  // A write shows nothing: an idle page stays idle.
  autoSaveTimer_ =
      tarvo::RunLoop::main().scheduleBackgroundTimer(kAutoSaveInterval, true, [this] { autoSave(); });
}

void SessionManager::stopAutoSave() {
  if (autoSaveTimer_) tarvo::RunLoop::main().cancelTimer(autoSaveTimer_);
  autoSaveTimer_ = 0;
}

bool SessionManager::autoSaveIsRunning() const {
  return autoSaveTimer_ != 0 && tarvo::RunLoop::main().isTimerScheduled(autoSaveTimer_);
}

void SessionManager::autoSave() {
  // Returns with doSave_ still set, so the change is saved by a later tick in the foreground.
  if (auto* host = SessionHost::current(); host && host->applicationIsInBackground()) return;
  if (doSave_) {
    saveCurrentSessionInBackground();
    doSave_ = false;
  }
}

void SessionManager::didEnterBackground() {
  saveCurrentSession();
  stopAutoSave();
}

void SessionManager::willEnterForeground() {
  startAutoSave();
}

void SessionManager::willTerminate() {
  saveCurrentSession();
  saveQueue_.waitIdle();
}

void SessionManager::saveCurrentSession() {
  // Locked Sessions are skipped here. setSessionIsLocked calls archiveSession directly, as
  // otherwise the lock itself would never reach the file.
  if (currentSession_ && !currentSession_->isLocked()) archiveSession(*currentSession_, currentSessionIndex_);
}

void SessionManager::saveCurrentSessionInBackground() {
  if (!currentSession_ || currentSession_->isLocked()) return;
  if (!checkSessionIndex(currentSessionIndex_)) return;
  const std::string fileName = getSessionFileNameAt(currentSessionIndex_);
  if (fileName.empty()) return;
  // Encoded here, on the main thread, so that no edit runs during the encoding;
  // only the file write goes to the worker.
  auto data = std::make_shared<std::vector<uint8_t>>(currentSession_->archivedData());
  const std::string path = getFilePath(fileName);
  tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents() + "/.data");
  // The job owns the bytes and the path and refers to neither the Session nor the manager, so a
  // later edit, swap or index change cannot alter what is written.
  saveQueue_.async([data, path] {
    std::string error;
    if (!tarvo::AtomicFile::write(path, *data, &error))
      TNOTICE("Could not save %s: %s", path.c_str(), error.c_str());
  });
}

// ---- local session list

void SessionManager::sessionRefsAdd(SessionRef ref) {
  // A new ref goes to the front and moves the others up by one, so callers set
  // currentSessionIndex_ to 0 along with it.
  if (sessionRefs_) sessionRefs_->insert(sessionRefs_->begin(), std::move(ref));
}

bool SessionManager::checkSessionIndex(int index) const {
  // Without a list there is nothing to test against, so even -1 passes. Callers still stop at the
  // empty file name that getSessionFileNameAt gives. With three refs, 0 to 2 pass.
  if (!sessionRefs_ || launch_) return true;
  return index >= 0 && index < static_cast<int>(sessionRefs_->size());
}

std::string SessionManager::getSessionFileNameAt(int index) const {
  return refIndexInside(index) ? (*sessionRefs_)[index].fileName : std::string();
}

std::string SessionManager::getSessionNameAt(int index) const {
  // Tests cloud_ instead of calling cloud(), so asking for a name does not create the store.
  if (storagetype_ == kStorageCloud && cloud_) return cloud_->getSessionNameAt(index);
  return refIndexInside(index) ? (*sessionRefs_)[index].name : std::string(kUntitledName);
}

bool SessionManager::getSessionIsLockedAt(int index) const {
  return refIndexInside(index) && (*sessionRefs_)[index].isLocked;
}

int SessionManager::getSessionIndexFromFilename(const std::string& fileName) const {
  if (!refsUsable() || fileName.empty()) return -1;
  for (size_t i = 0; i < sessionRefs_->size(); ++i)
    if ((*sessionRefs_)[i].fileName == fileName) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> SessionManager::getSessionNames() const {
  if (storagetype_ == kStorageCloud && cloud_) return cloud_->getSessionNames();
  std::vector<std::string> names;
  if (!refsUsable()) return names;
  for (const auto& r : *sessionRefs_) names.push_back(r.name);
  return names;
}

void SessionManager::archiveSession(const Session& session, int index) {
  // The index is turned into a file name at the moment of writing, so list and index must already
  // agree when this is called.
  if (!checkSessionIndex(index)) return;
  const std::string fileName = getSessionFileNameAt(index);
  if (fileName.empty()) return;
  tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents() + "/.data");
  session.archiveToFile(getFilePath(fileName));
}

std::shared_ptr<Session> SessionManager::decodeFile(const std::string& fileName) {
  const std::string path = getFilePath(fileName);
  // A missing file or a folder gives null without a log entry; only a failed decode is logged.
  if (!isRegularFile(path)) return nullptr;
  std::string error;
  auto session = Session::unarchiveFile(path, &error);
  // A file that does not decode is left where it is: it may be a newer format
  // or recoverable, and deleting it would lose the user's work.
  if (!session)
    TLOG("SessionManager::error::Cannot decode item for name = %s (%s)", fileName.c_str(), error.c_str());
  return session;
}

std::shared_ptr<Session> SessionManager::unarchiveSession(int index) {
  if (!checkSessionIndex(index)) return nullptr;
  const std::string fileName = getSessionFileNameAt(index);
  if (fileName.empty()) return nullptr;
  return decodeFile(fileName);
}

// Digits only: 20240131120000 is taken, while userkit or a name with an extension is not.
bool SessionManager::isSessionFileName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> SessionManager::sessionFileNames(bool descending) const {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code form does not throw: a missing folder gives an empty list, and an error midway
  // ends the scan with the names found so far.
  for (std::filesystem::directory_iterator it(tarvo::AppPaths::documents() + "/.data", ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (isSessionFileName(name) && it->is_regular_file(kind)) names.push_back(name);
  }
  // Date names have a fixed width, so text order is time order and the reversed list starts with
  // the newest.
  std::sort(names.begin(), names.end());
  if (descending) std::reverse(names.begin(), names.end());
  return names;
}

void SessionManager::newSession(const std::string& name) {
  if (storagetype_ == kStorageCloud) {
    cloud().newSession(name);
    return;
  }
  // The engine stays paused over the whole swap. Its parts are refreshed only after the new
  // Session is current, and the mixer is reset before sound resumes.
  pause();
  initWithNewSession(name);
  refreshEngineParts();
  notificationsUI();
  if (currentSession_) currentSession_->resetMixer();
  resume();
}

void SessionManager::initWithNewSession(const std::string& name) {
  // The old Session is saved while currentSessionIndex_ still names its file.
  saveCurrentSession();
  deleteCurrentSession();
  currentSessionIndex_ = 0;
  storeCurrentIndexDefault(0);
  setCurrentSession(std::make_shared<Session>(name));
  giveEngine(currentSession_);
  // The ref must be in place before the save below. Without it, index 0 would still name the
  // previous first entry, and the new Session would overwrite that file.
  if (refsUsable()) sessionRefsAdd({name, false, getInstantDateFileName()});
  updateChanges();
  saveCurrentSession();
  checkSessionRefs();
}

void SessionManager::loadSavedSession(int index) {
  if (storagetype_ == kStorageCloud) {
    cloud().loadSavedSession(index);
    return;
  }
  // The engine resumes even when the load fails, playing the Session it had.
  pause();
  initWithSavedSession(index);
  refreshEngineParts();
  notificationsUI();
  resume();
}

void SessionManager::initWithSavedSession(int index) {
  // An index outside the list opens a new untitled Session instead.
  if (!checkSessionIndex(index)) {
    initWithNewSession(kUntitledName);
    return;
  }
  // Saved before reading, so that reloading the entry already open picks up its latest edits.
  saveCurrentSession();
  auto session = unarchiveSession(index);
  // The current Session is dropped only after the new one has decoded; a failed decode leaves
  // Session and index as they were.
  if (!session) return;
  deleteCurrentSession();
  currentSessionIndex_ = index;
  storeCurrentIndexDefault(index);
  setCurrentSession(session);
  giveEngine(session);
}

void SessionManager::initWithSavedSessionAtLaunch(int index) {
  // Only regular session files are listed; nothing is deleted when a file does not decode.
  const auto names = sessionFileNames(true);
  std::shared_ptr<Session> session;
  // The ref list is not used here: the index counts files from the newest. With three files, 0 is
  // the newest and 3 leads to a new Session.
  if (index >= 0 && index < static_cast<int>(names.size())) session = decodeFile(names[index]);
  if (!session) {
    initWithNewSession(kUntitledName);
    return;
  }
  deleteCurrentSession();
  currentSessionIndex_ = index;
  storeCurrentIndexDefault(index);
  setCurrentSession(session);
  giveEngine(session);
}

void SessionManager::loadSavedSessionWithFileName(const std::string& fileName) {
  if (!refsUsable() || fileName.empty()) return;
  const int index = getSessionIndexFromFilename(fileName);
  // The Session already open is not loaded again.
  if (index >= 0 && index != currentSessionIndex_) loadSavedSession(index);
}

void SessionManager::duplicateCurrentSessionWithName(const std::string& name) {
  pause();
  if (storagetype_ == kStorageCloud) {
    cloud().icloud_duplicate(name);
    return;
  }
  saveCurrentSession();
  // Unlocked after the original was saved, and only in memory, because renameSessionAt refuses a
  // locked Session.
  if (currentSession_) currentSession_->setIsLocked(false);
  currentSessionIndex_ = 0;
  // The copy gets its own ref and file name before archiving, so that index 0 no longer names an
  // older file.
  if (refsUsable()) sessionRefsAdd({name, false, getInstantDateFileName()});
  if (currentSession_) archiveSession(*currentSession_, 0);
  renameSessionAt(0, name);
  deleteCurrentSession();
  // Decoding the copy gives a separate Session object, with the new name that was written to the
  // file.
  auto session = unarchiveSession(0);
  if (session)
    setCurrentSession(session);
  else
    newSession("default");
  giveEngine(currentSession_);
  refreshEngineParts();
  resume();
  checkSessionRefs();
}

void SessionManager::deleteSessionAt(int index) {
  if (storagetype_ == kStorageCloud) {
    cloud().deleteSessionAt(index);
    return;
  }
  if (!checkSessionIndex(index)) return;
  const std::string fileName = getSessionFileNameAt(index);
  if (fileName.empty()) return;
  std::error_code ec;
  std::filesystem::remove(getFilePath(fileName), ec);
  if (refIndexInside(index)) {
    sessionRefs_->erase(sessionRefs_->begin() + index);
    checkSessionRefs();
  }
  // Entries behind the removed one move down: with 3 current, deleting 1 makes it 2.
  if (index < currentSessionIndex_) --currentSessionIndex_;
}

void SessionManager::renameSessionAt(int index, const std::string& name) {
  // Works on the stored file, which is decoded, renamed and written back. A file that does not
  // decode or a locked Session is left unchanged.
  auto session = unarchiveSession(index);
  if (!session || session->isLocked()) return;
  session->rename(name);
  archiveSession(*session, index);
  if (refIndexInside(index)) {
    (*sessionRefs_)[index].name = name;
    updateChanges();
    checkSessionRefs();
  }
}

void SessionManager::renameCurrentSession(const std::string& name) {
  if (!currentSession_ || currentSession_->isLocked()) return;
  currentSession_->rename(name);
  // Writes the live Session, so unsaved edits are stored together with the new name.
  archiveSession(*currentSession_, currentSessionIndex_);
  if (refIndexInside(currentSessionIndex_)) {
    (*sessionRefs_)[currentSessionIndex_].name = name;
    updateChanges();
    checkSessionRefs();
  }
}

void SessionManager::setSessionIsLocked(int index, bool locked) {
  if (storagetype_ == kStorageCloud) {
    // In cloud mode only the open Session can be locked; other indexes are ignored.
    if (index == currentSessionIndex_ && currentSession_) {
      currentSession_->setIsLocked(locked);
      cloud().icloud_save();
    }
    return;
  }
  if (checkSessionIndex(index)) {
    // The open Session is changed in memory and then archived, while another one is decoded,
    // changed and written back without being opened.
    if (index == currentSessionIndex_) {
      if (currentSession_) {
        currentSession_->setIsLocked(locked);
        archiveSession(*currentSession_, index);
      }
    } else if (auto session = unarchiveSession(index)) {
      session->setIsLocked(locked);
      archiveSession(*session, index);
    }
  }
  // The ref carries a copy of the flag, so sessionIsLocked can answer for local Sessions without
  // decoding files.
  if (refIndexInside(index)) {
    (*sessionRefs_)[index].isLocked = locked;
    checkSessionRefs();
  }
}

bool SessionManager::sessionIsLocked(int index) const {
  // In cloud mode the answer is known only for the open Session; other indexes report unlocked.
  if (storagetype_ == kStorageCloud)
    return index == currentSessionIndex_ && currentSession_ && currentSession_->isLocked();
  return getSessionIsLockedAt(index);
}

void SessionManager::notificationsUI() {
  auto& center = tarvo::NotificationCenter::defaultCenter();
  center.post(EngineNotifications::kUpdateMaxSteps);
  center.post(EngineNotifications::kUpdateCurrentPattern);
}

void SessionManager::undo() {
  TLOG("undo");
  // Local storage keeps no undo steps here, so the call is only logged.
  if (storagetype_ == kStorageCloud) cloud().undo();
}

void SessionManager::redo() {
  TLOG("redo");
  if (storagetype_ == kStorageCloud) cloud().redo();
}

SessionCloudStorage& SessionManager::cloud() {
  // Made on first use, so a manager that stays local does not build it.
  if (!cloud_) cloud_ = std::make_unique<SessionCloudStorage>(*this);
  return *cloud_;
}

void SessionManager::alertView_clickedButtonAtIndex(int buttonIndex) {
  cloud().alertView_clickedButtonAtIndex(buttonIndex);
}
