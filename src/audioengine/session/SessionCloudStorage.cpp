// SessionCloudStorage: documents in a container folder, watched by polling,
// with the load, save, new, duplicate, delete, demo, migration and alert flows.
#include "audioengine/session/SessionCloudStorage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numeric>

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/session/SessionAlertPresenter.h"
#include "audioengine/session/SessionHost.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Keeps songs as documents in one folder and makes one of them the manager's current Session.
// icloud_init resets the state and starts a polling timer; the first gathering then asks about
// migration, loads a song or installs the demo. Polls rebuild the url, name and date lists and set
// the open document's state, which the state handler turns into alerts. Opening, saving and
// closing finish in completion handlers, so each flow continues inside its handler, and document_
// is closed before another document takes its place. While alerttype_ holds an unanswered alert,
// icloud_save writes nothing.
std::string gContainerPath;

// Converts byte by byte. The cast to unsigned char is needed because std::toupper has undefined
// behaviour for negative values, which bytes above 127 give where char is signed.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void post(const char* name, tarvo::Value object = {}) {
  tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
}

tarvo::UserDefaults& defaults() {
  return tarvo::UserDefaults::standard();
}

void hostClearSession() {
  if (auto* host = SessionHost::current()) host->engineSetCurrentSession(nullptr);
}

// The size test comes first because size() is unsigned: with a tail longer than s the subtraction
// would wrap to a huge position and compare would throw.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

SessionCloudStorage::SessionCloudStorage(SessionManager& manager) : manager_(manager) {}

// The two calls cover different timers: cancelPending stops the one-shot timers made by after(),
// while the repeating poll timer is not in pending_ and needs its own stop.
SessionCloudStorage::~SessionCloudStorage() {
  cancelPending();
  icloud_stopmonitoring();
}

// ---- paths

void SessionCloudStorage::setContainerPath(const std::string& path) {
  gContainerPath = path;
}

// An empty gContainerPath selects the CloudContainer folder under the app's config path.
// "Documents" is appended in both cases, so a path given to setContainerPath must be the parent of
// that folder.
std::string SessionCloudStorage::containerDocumentsPath() {
  const std::string base =
      gContainerPath.empty() ? tarvo::AppPaths::config() + "/CloudContainer" : gContainerPath;
  return base + "/Documents";
}

// Turns a song name into a file path inside the documents folder. Slashes and NUL bytes become
// dashes so that a name cannot reach into another folder, and leading dots are dropped: "..a/b"
// gives "a-b" plus the extension. A name that is empty or made of dots alone falls back to the
// untitled name.
std::string SessionCloudStorage::documentPath(const std::string& name) {
  std::string safe = name;
  for (auto& c : safe)
    if (c == '/' || c == '\0') c = '-';
  while (!safe.empty() && safe.front() == '.') safe.erase(safe.begin());
  if (safe.empty()) safe = SessionManager::kUntitledName;
  return containerDocumentsPath() + "/" + safe + kExtension;
}

// Tries the plain name first, then adds numbers from 2 upwards: with "SONG" and "SONG 2" present
// the result is "SONG 3". A negative modification time is taken to mean that no such file exists.
// Nothing is reserved on disk, so the path is free only until some other code creates it.
std::string SessionCloudStorage::uniqueDocumentPath(const std::string& name) const {
  std::string path = documentPath(name);
  for (int n = 2; SessionDocument::modificationTime(path) >= 0; ++n)
    path = documentPath(name + " " + std::to_string(n));
  return path;
}

// ---- helpers

tarvo::TimerId SessionCloudStorage::after(double seconds, std::function<void()> fn) {
  // The callback has to know its own timer id, which exists only after performAfterDelay returns,
  // so both share this heap value and it is filled in afterwards.
  auto id = std::make_shared<tarvo::TimerId>(0);
  *id = tarvo::RunLoop::main().performAfterDelay(seconds, guarded([this, id, fn = std::move(fn)] {
                                                   // The id leaves pending_ before fn runs, so a fn
                                                   // that calls cancelPending, as icloud_erroralert
                                                   // does through icloud_close, does not cancel the
                                                   // timer that is just firing.
                                                   pending_.erase(*id);
                                                   fn();
                                                 }));
  pending_.insert(*id);
  return *id;
}

void SessionCloudStorage::cancelPending() {
  for (auto id : pending_) tarvo::RunLoop::main().cancelTimer(id);
  pending_.clear();
  // disabledTimer_ was made by after(), so its timer was among those just cancelled. Clearing the
  // id keeps cancelDisabled from cancelling it a second time.
  disabledTimer_ = 0;
}

// Wraps a callback so that it does nothing once life_ has been released. The lambda holds a weak
// reference, so a waiting timer or completion handler does not extend that lifetime. Callbacks
// that capture this and are given to the run loop or a document need this wrapper, because they
// can fire after the storage is gone.
std::function<void()> SessionCloudStorage::guarded(std::function<void()> fn) {
  return [life = std::weak_ptr<int>(life_), fn = std::move(fn)] {
    if (!life.expired()) fn();
  };
}

std::function<void(bool)> SessionCloudStorage::guarded(std::function<void(bool)> fn) {
  return [life = std::weak_ptr<int>(life_), fn = std::move(fn)](bool ok) {
    if (!life.expired()) fn(ok);
  };
}

// Never returns null: when the bundle has no demo file, or the file does not decode, a new Session
// with the demo name is used. icloud_installdemosong relies on this and uses the result unchecked.
std::shared_ptr<Session> SessionCloudStorage::demoSession() const {
  const std::string path = tarvo::AppPaths::bundlePath(kDemoName, "KQ3");
  if (!path.empty())
    if (auto s = Session::unarchiveFile(path)) return s;
  return std::make_shared<Session>(kDemoName);
}

void SessionCloudStorage::showAlert(int type) {
  // Set before the presenter is called, because the answer arrives through
  // alertView_clickedButtonAtIndex, which picks its action from alerttype_. From here until that
  // answer icloud_save refuses to write.
  alerttype_ = type;
  SessionAlert a;
  a.type = type;
  a.title = "iCloud Message";
  switch (type) {
    case kAlertModified:
      a.message = "The current song has been modified on another device.";
      a.cancelButton = "Update it";
      a.otherButton = "Keep a copy";
      break;
    case kAlertDeleted:
      a.message = "The current song has been deleted.";
      a.cancelButton = "Close";
      a.otherButton = "Keep a copy";
      break;
    case kAlertConflict:
      a.message = "The current song has a conflict version. Please choose wich version to use.";
      a.cancelButton = "Current";
      a.otherButton = "Latest";
      break;
    case kAlertError:
      a.message =
          "iCloud data cannot be loaded so local data will be used. You can switch back to iCloud at anytime "
          "in the "
          "Settings popup.";
      a.cancelButton = "Ok";
      break;
    case kAlertMigrationEmpty:
    case kAlertMigrationFilled:
      a.message = "Do you want to copy your local songs to iCloud ?";
      a.cancelButton = "No";
      a.otherButton = "Yes";
      break;
    default: break;
  }
  if (auto* presenter = SessionAlertPresenter::current())
    presenter->showAlert(a);
  else
    TLOG("iCloud Message: %s", a.message.c_str());
}

// ---- start and stop

void SessionCloudStorage::icloud_init() {
  post(EngineNotifications::kIcloudInitStart);
  manager_.setStoragetype(SessionManager::kStorageCloud);
  loadingsession_ = false;
  manager_.pause();
  if (!defaults().objectForKey(EngineSettingsKeys::kIcloudCurrentSessionIndex).isNull()) {
    manager_.setCurrentSessionIndex(
        static_cast<int>(defaults().integerForKey(EngineSettingsKeys::kCurrentSessionIndex)));
    TLOG("icloud_init currentSessionIndex=%i", manager_.currentSessionIndex());
  }
  alerttype_ = kAlertNone;
  urls_.clear();
  names_.clear();
  dates_.clear();
  preloading_.clear();
  document_.reset();
  icloud_stopmonitoring();
  // Must be false before monitoring starts, since firstGathering returns at once when the flag is
  // set.
  monitorstarted_ = false;
  stateObserver_ = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kSessionDocumentStateChanged, [this](const tarvo::Notification& n) {
        // The cast gives null for a notification object that is not a SessionDocument, and the
        // handler ignores null.
        icloud_currentdocument_changes(dynamic_cast<SessionDocument*>(n.object.asObject().get()));
      });
  icloud_startmonitoring();
}

// Stops the polling and the waiting timers first, so that no retry or migration step can start
// while the document closes, and then hands over to local storage. The handover in finish waits
// for the close handler when a document is open and runs directly otherwise.
void SessionCloudStorage::icloud_close() {
  manager_.pause();
  urls_.clear();
  names_.clear();
  dates_.clear();
  preloading_.clear();
  cancelPending();
  stateObserver_.reset();
  icloud_stopmonitoring();
  post(EngineNotifications::kIcloudLoadingProgress, false);
  auto finish = [this] {
    manager_.deleteCurrentSession();
    hostClearSession();
    manager_.local_init();
    manager_.resume();
    post(EngineNotifications::kIcloudUpdateSwitch);
    // If the first gathering never ran, kIcloudInitStop has not yet been posted to match the start
    // notice from icloud_init. It is posted here so that listeners are not left waiting.
    if (!monitorstarted_) post(EngineNotifications::kIcloudInitStop);
  };
  if (document_) {
    // The local reference keeps the document alive during the call even if the handler runs at
    // once and resets document_. The other closing flows hold a doc for the same reason.
    auto doc = document_;
    doc->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, finish](bool) {
      document_.reset();
      finish();
    })));
  } else {
    finish();
  }
}

// ---- watching the container

SessionCloudStorage::Listing SessionCloudStorage::scanContainer() const {
  Listing out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(containerDocumentsPath(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string path = it->path().string();
    std::error_code kind;
    if (!endsWith(path, kExtension) || !it->is_regular_file(kind)) continue;
    out.emplace_back(path, SessionDocument::modificationTime(path));
  }
  // Directory iteration has no defined order. Sorting by path makes two scans of an unchanged
  // folder equal, which the comparison in pollContainer depends on.
  std::sort(out.begin(), out.end());
  return out;
}

void SessionCloudStorage::icloud_startmonitoring() {
  TLOG("icloud_startmonitoring");
  icloud_stopmonitoring();
  tarvo::AppPaths::makeFolders(containerDocumentsPath());
  monitorTimer_ =
      tarvo::RunLoop::main().scheduleTimer(kPollInterval, true, guarded([this] { pollContainer(); }));
  // Runs the first gathering without waiting for a full poll interval. The timer is checked again
  // because monitoring may have been stopped before this callback gets its turn.
  tarvo::RunLoop::main().performOnMain(guarded([this] {
    if (monitorTimer_) firstGathering();
  }));
}

void SessionCloudStorage::icloud_stopmonitoring() {
  if (monitorTimer_) tarvo::RunLoop::main().cancelTimer(monitorTimer_);
  monitorTimer_ = 0;
}

// Checks the open document first, then the folder. A vanished file sets SavingError, and a time
// other than the known one sets EditingDisabled; icloud_currentdocument_changes turns these into
// the deleted and modified alerts. The time is compared with != rather than >, so a file replaced
// by an older one is noticed too. Only a document in the Normal state can move to EditingDisabled,
// so a conflict or error is not overwritten.
void SessionCloudStorage::pollContainer() {
  if (document_ && document_->isOpen()) {
    const double mtime = SessionDocument::modificationTime(document_->fileURL());
    if (mtime < 0 && document_->documentState() != SessionDocument::State::SavingError)
      document_->setDocumentState(SessionDocument::State::SavingError);
    else if (mtime >= 0 && mtime != document_->knownModificationTime() &&
             document_->documentState() == SessionDocument::State::Normal)
      document_->setDocumentState(SessionDocument::State::EditingDisabled);
  }
  // The listing holds modification times as well as paths, so a rewritten file triggers a refresh
  // just as an added or removed one does.
  if (scanContainer() != lastListing_) icloud_processmonitoring();
}

// Runs once per icloud_init and picks how the first song appears: the migration question if it was
// never asked, else the remembered song, else the demo.
void SessionCloudStorage::firstGathering() {
  if (monitorstarted_) return;
  monitorstarted_ = true;
  post(EngineNotifications::kIcloudInitStop);
  icloud_processmonitoring();
  if (!defaults().boolForKey(EngineSettingsKeys::kIcloudMigration)) {
    showAlert(urls_.empty() ? kAlertMigrationEmpty : kAlertMigrationFilled);
    // Stored when the question is shown, not when it is answered, so it is asked once whatever the
    // user chooses.
    defaults().setBool(EngineSettingsKeys::kIcloudMigration, true);
    defaults().synchronize();
  } else if (!urls_.empty()) {
    post(EngineNotifications::kIcloudLoadingProgress, true);
    if (manager_.currentSessionIndex() >= static_cast<int>(urls_.size()) ||
        manager_.currentSessionIndex() < 0)
      manager_.setCurrentSessionIndex(0);
    // The url is copied now because urls_ may be rebuilt or reordered before the queued call runs.
    const std::string url = urls_[manager_.currentSessionIndex()];
    tarvo::RunLoop::main().performOnMain(guarded([this, url] { icloud_loadwithurl(url); }));
  } else {
    manager_.setCurrentSession(demoSession());
    icloud_installdemosong();
  }
}

// Rebuilds the lists from a new scan. The order of the last three calls matters: sorting moves the
// entries, the index update then finds the open document at its new place, and preloading uses
// that index to skip the current song.
void SessionCloudStorage::icloud_processmonitoring() {
  lastListing_ = scanContainer();
  urls_.clear();
  names_.clear();
  dates_.clear();
  for (const auto& [path, mtime] : lastListing_) {
    urls_.push_back(path);
    std::string name = std::filesystem::path(path).filename().string();
    // scanContainer lets through only paths that end in the extension, so this length cannot go
    // below zero.
    names_.push_back(name.substr(0, name.size() - std::string(kExtension).size()));
    dates_.push_back(mtime);
  }
  icloud_sortsessions();
  icloud_currentsessionindex_update();
  icloud_preloaddocuments();
}

void SessionCloudStorage::icloud_sortsessions() {
  // Newest first; equal dates keep the listing order. The date list keeps listing order.
  std::vector<size_t> order(urls_.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts positions instead of the lists, so that urls and names are moved by the same order.
  // Dates 10, 30, 20 for files a, b, c give the order 1, 2, 0 and the lists b, c, a.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dates_[a] > dates_[b]; });
  std::vector<std::string> urls, names;
  for (size_t i : order) {
    urls.push_back(urls_[i]);
    names.push_back(names_[i]);
  }
  urls_ = std::move(urls);
  names_ = std::move(names);
}

// Makes the current index follow the open document after the lists have moved. With no open
// document, or one whose file is not listed, the index keeps its value; it is written to the
// defaults in each case.
void SessionCloudStorage::icloud_currentsessionindex_update() {
  if (document_) {
    auto it = std::find(urls_.begin(), urls_.end(), document_->fileURL());
    if (it != urls_.end()) manager_.setCurrentSessionIndex(static_cast<int>(it - urls_.begin()));
  }
  defaults().setInteger(EngineSettingsKeys::kCurrentSessionIndex, manager_.currentSessionIndex());
  defaults().synchronize();
}

// Opens and closes each document that is not yet recorded as preloaded, posting a notice when it
// starts and when it succeeds. The current song is skipped. Names of finished preloads are kept in
// the defaults, so later runs do not repeat them.
void SessionCloudStorage::icloud_preloaddocuments() {
  std::vector<std::string> preloaded;
  for (const auto& v : defaults().arrayForKey(EngineSettingsKeys::kPreloadedDocuments))
    preloaded.push_back(v.asString());
  auto contains = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (size_t i = 0; i < urls_.size(); ++i) {
    const std::string name = names_[i];
    if (contains(preloaded, name) || contains(preloading_, name) ||
        static_cast<int>(i) == manager_.currentSessionIndex())
      continue;
    // Marks the name as in progress. A folder change can call this method again before the open
    // completes, and the mark prevents a second open of the same document.
    preloading_.push_back(name);
    tarvo::Value info = tarvo::Value::dictionary();
    info.set("songindex", static_cast<int>(i));
    info.set("preloading", true);
    post(EngineNotifications::kPopupSongloadIcloudPreloading, info);
    TLOG("openWithCompletionHandler name=%s", name.c_str());
    auto doc = std::make_shared<SessionDocument>(urls_[i]);
    const std::string url = urls_[i];
    // The handler captures doc, which has no other owner once this loop pass ends. It also
    // captures i, so both notices carry the same song index even if the list is sorted in between.
    doc->openWithCompletionHandler(guarded(std::function<void(bool)>([this, doc, name, url, i](bool ok) {
      if (!ok) {
        TLOG("icloud_preloaddocuments failed openWithCompletionHandler=%s", url.c_str());
        return;
      }
      TLOG("icloud_preloaddocuments success =%s", name.c_str());
      std::erase(preloading_, name);
      doc->closeWithCompletionHandler(nullptr);
      icloud_sessionspreloading_add(name);
      tarvo::Value done = tarvo::Value::dictionary();
      done.set("songindex", static_cast<int>(i));
      done.set("preloading", false);
      post(EngineNotifications::kPopupSongloadIcloudPreloading, done);
    })));
  }
}

void SessionCloudStorage::icloud_sessionspreloading_add(const std::string& name) {
  // Reads the stored list, extends it and writes it back whole. A name that is already there is
  // added again, which does no harm because icloud_preloaddocuments only tests whether a name is
  // present.
  auto list = defaults().arrayForKey(EngineSettingsKeys::kPreloadedDocuments);
  list.push_back(name);
  defaults().setObject(EngineSettingsKeys::kPreloadedDocuments, tarvo::Value(std::move(list)));
  defaults().synchronize();
}

// Returns the position in the sorted name list, the first one when names repeat, or -1 when there
// is none.
int SessionCloudStorage::icloud_getsessionindexwithname(const std::string& name) const {
  auto it = std::find(names_.begin(), names_.end(), name);
  return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

// ---- loading and saving

void SessionCloudStorage::icloud_loadwithurl(const std::string& url, int attempt) {
  auto doc = std::make_shared<SessionDocument>(url);
  // Set before the open finishes, so that a close or a switch to another song during loading
  // reaches this document. The index update in the handler also looks for its url.
  document_ = doc;
  doc->openWithCompletionHandler(guarded(std::function<void(bool)>([this, doc, url, attempt](bool ok) {
    if (!ok) {
      TLOG("icloud_loadwithurl failed url=%s", url.c_str());
      // A document that keeps failing ends the retries with the error alert.
      if (attempt + 1 < kMaxLoadAttempts)
        after(kLoadRetryDelay, [this, url, attempt] { icloud_loadwithurl(url, attempt + 1); });
      else
        icloud_erroralert();
      return;
    }
    icloud_currentsessionindex_update();
    manager_.deleteCurrentSession();
    // The manager must hold the new Session before icloud_updatesession runs, because that call
    // makes the host refresh its engine parts.
    manager_.setCurrentSession(doc->currentsession);
    hostClearSession();
    icloud_updatesession();
    manager_.resume();
    loadingsession_ = false;
    post(EngineNotifications::kIcloudLoadingProgress, false);
  })));
}

// Switches to the song at index; an index out of range selects the first song. Playback is paused
// here and resumed in icloud_loadwithurl once the new Session is in place. With an empty list
// nothing happens, not even the pause.
void SessionCloudStorage::loadSavedSession(int index) {
  if (urls_.empty()) return;
  post(EngineNotifications::kIcloudLoadingProgress, true);
  loadingsession_ = true;
  manager_.pause();
  if (index < 0 || index >= static_cast<int>(urls_.size())) index = 0;
  manager_.setCurrentSessionIndex(index);
  defaults().setInteger(EngineSettingsKeys::kIcloudCurrentSessionIndex, index);
  defaults().synchronize();
  // Reads the index and url again instead of keeping them from above: while the old document
  // closes, a poll can shorten or reorder urls_.
  auto loadCurrent = [this] {
    if (urls_.empty()) return;
    int i = manager_.currentSessionIndex();
    if (i < 0 || i >= static_cast<int>(urls_.size())) i = 0;
    icloud_loadwithurl(urls_[i]);
  };
  if (document_) {
    auto doc = document_;
    doc->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, loadCurrent](bool) {
      document_.reset();
      tarvo::RunLoop::main().performOnMain(guarded(loadCurrent));
    })));
  } else {
    TLOG("loadSavedSession icloud_currentdocument == nil currentSessionIndex=%i",
         manager_.currentSessionIndex());
    loadCurrent();
  }
}

void SessionCloudStorage::icloud_save() {
  // An unanswered alert blocks saving, because writing now could replace a file that was changed
  // elsewhere before the user has chosen which version to keep.
  if (alerttype_ != kAlertNone || !document_) return;
  auto doc = document_;
  doc->saveToURL(doc->fileURL(), SessionDocument::SaveOperation::ForOverwriting,
                 guarded(std::function<void(bool)>([this, doc](bool ok) {
                   if (ok) return;
                   TLOG("save failed url=%s", doc->fileURL().c_str());
                   icloud_erroralert();
                 })));
}

void SessionCloudStorage::newSession(const std::string& name) {
  manager_.pause();
  if (document_) {
    auto doc = document_;
    doc->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, name](bool) {
      document_.reset();
      icloud_newsession(name);
    })));
  } else {
    icloud_newsession(name);
  }
  manager_.resume();
}

// The document becomes the open one only after its file has been created; a failed save ends in
// icloud_erroralert, which switches to local storage. The caller must have closed the previous
// document, since document_ is overwritten without a close.
void SessionCloudStorage::icloud_newsession(const std::string& name) {
  const std::string title = upper(name);
  const std::string path = uniqueDocumentPath(title);
  auto doc = std::make_shared<SessionDocument>(path);
  doc->setsessiontitle(title);
  doc->saveToURL(path, SessionDocument::SaveOperation::ForCreating,
                 guarded(std::function<void(bool)>([this, doc, path, title](bool ok) {
                   if (!ok) {
                     TLOG("newSession saveToURL failed url=%s", path.c_str());
                     icloud_erroralert();
                     return;
                   }
                   // The new document is the open one: later saves and locks go to it.
                   document_ = doc;
                   manager_.setCurrentSession(doc->currentsession);
                   if (doc->currentsession) doc->currentsession->resetMixer();
                   icloud_updatesession();
                   post(EngineNotifications::kSongNewUpdateFx);
                   // Added at the end so the song is listed at once. The next poll sees a changed
                   // folder and rebuilds the lists in sorted order.
                   urls_.push_back(path);
                   names_.push_back(title);
                   dates_.push_back(SessionDocument::modificationTime(path));
                   manager_.resume();
                   // Recording the new song as preloaded keeps icloud_preloaddocuments from
                   // opening a document that was just written here.
                   icloud_sessionspreloading_add(title);
                 })));
}

// Saves the current Session under a new name and then switches to that copy. The open document is
// closed only after the copy has been written, so a failed save does not lose the song to a
// half-finished switch.
void SessionCloudStorage::icloud_duplicate(const std::string& name) {
  const std::string path = uniqueDocumentPath(name);
  auto doc = std::make_shared<SessionDocument>(path);
  auto current = manager_.currentSession();
  doc->setsessiontitle(current ? current->name() : name);
  // The copy gets the new name; the Session of the open document keeps its own.
  if (current) {
    // Goes through an archive because Session::copy() leaves tracks, pattern names and song
    // repeats at a new document's values. unarchive can return null, hence the check before the
    // name is set.
    doc->currentsession = Session::unarchive(current->archivedData());
    if (doc->currentsession) doc->currentsession->setName(name);
  }
  doc->saveToURL(
      path, SessionDocument::SaveOperation::ForCreating,
      guarded(std::function<void(bool)>([this, path, name](bool ok) {
        if (!ok) {
          TLOG("icloud_duplicate saveToURL failed");
          icloud_erroralert();
          return;
        }
        if (!document_) {
          icloud_loadwithurl(path);
          return;
        }
        auto old = document_;
        old->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, path, name](bool) {
          document_.reset();
          icloud_loadwithurl(path);
          icloud_sessionspreloading_add(upper(name));
        })));
      })));
}

// Removes the file and leaves the lists alone. The next poll notices the missing file and rebuilds
// them, and if it belonged to the open document the same poll leads to the deleted alert. A file
// that could not be removed simply stays listed.
void SessionCloudStorage::deleteSessionAt(int index) {
  if (index < 0 || index >= static_cast<int>(urls_.size())) {
    TLOG("deleteSessionAt Failed sessionIndex=%i [icloud_sessionsurls count]=%i", index,
         static_cast<int>(urls_.size()));
    return;
  }
  TLOG("deleteSessionAt index=%i name=%s", index, names_[index].c_str());
  const std::string url = urls_[index];
  // Runs off the main thread and captures only the url, so it needs neither this object nor a
  // guard.
  tarvo::DispatchQueue::global().async([url] {
    std::error_code ec;
    std::filesystem::remove(url, ec);
  });
}

void SessionCloudStorage::icloud_installdemosong() {
  TLOG("*******   icloud_installdemosong   *******");
  const std::string path = documentPath(kDemoName);
  auto doc = std::make_shared<SessionDocument>(path);
  doc->setsessiontitle(kDemoName);
  doc->saveToURL(path, SessionDocument::SaveOperation::ForCreating,
                 guarded(std::function<void(bool)>([this, doc, path](bool ok) {
                   if (!ok) {
                     TLOG("icloud_installdemosong saveToURL failed url=%s", path.c_str());
                     icloud_erroralert();
                     return;
                   }
                   // The file was first created with the document's own content. The demo replaces
                   // that Session here, and the icloud_save below writes it. document_ has to be
                   // set in between, because icloud_save writes whichever document is open.
                   doc->currentsession = demoSession();
                   document_ = doc;
                   icloud_save();
                   icloud_sessionspreloading_add(kDemoName);
                   manager_.setCurrentSession(doc->currentsession);
                   doc->currentsession->resetMixer();
                   icloud_updatesession();
                   post(EngineNotifications::kSongNewUpdateFx);
                   urls_.push_back(path);
                   names_.push_back(kDemoName);
                   dates_.push_back(SessionDocument::modificationTime(path));
                   icloud_sortsessions();
                   icloud_currentsessionindex_update();
                   manager_.resume();
                 })));
}

// ---- migration of the local session files

void SessionCloudStorage::startMigration() {
  TLOG("ICLOUDALERT_MIGRATION");
  migrationIndex_ = 0;
  // Only regular session files; other entries of .data (folders, records) stay out.
  migrationFiles_ = manager_.sessionFileNames(false);
  post(EngineNotifications::kIcloudMigrationStart, static_cast<int>(migrationFiles_.size()));
  icloud_migration();
}

void SessionCloudStorage::icloud_migration() {
  TLOG("\nicloud_migration index=%i count=%i", migrationIndex_, static_cast<int>(migrationFiles_.size()));
  // Also ends a migration that has no files at all: index 0 already equals the count of 0.
  if (migrationIndex_ < 0 || migrationIndex_ >= static_cast<int>(migrationFiles_.size())) {
    finishMigration();
    return;
  }
  const std::string entry = migrationFiles_[migrationIndex_];
  std::string error;
  auto session = Session::unarchiveFile(manager_.getFilePath(entry), &error);
  if (!session) {
    // Left in place: a file that does not decode is never deleted.
    TLOG("icloud_migration cannot decode %s: %s", entry.c_str(), error.c_str());
    after(kMigrationStepDelay, [this] { icloud_migration_nextfile(); });
    return;
  }
  const std::string title = upper(session->name());
  // A local song never replaces a document already in the container; a name in use gets a number
  // instead.
  const std::string path = uniqueDocumentPath(title);
  auto doc = std::make_shared<SessionDocument>(path);
  doc->currentsession = session;
  doc->setsessiontitle(session->name());
  document_ = doc;
  doc->saveToURL(path, SessionDocument::SaveOperation::ForCreating,
                 guarded(std::function<void(bool)>([this, path](bool ok) {
                   if (ok)
                     icloud_sessionspreloading_add(std::filesystem::path(path).stem().string());
                   else
                     TLOG("icloud_migration saveToURL failed url=%s", path.c_str());
                   after(kMigrationStepDelay, [this] { icloud_migration_nextfile(); });
                 })));
}

void SessionCloudStorage::icloud_migration_nextfile() {
  TLOG("icloud_migration_nextfile");
  // Tested before the close below, so the document of the last file stays open and finishMigration
  // can make it the current song.
  if (migrationIndex_ + 1 >= static_cast<int>(migrationFiles_.size())) {
    finishMigration();
    return;
  }
  auto advance = [this] {
    tarvo::Value info = tarvo::Value::dictionary();
    // Reports the file just handled, counted from 0, which is why the index goes up only after the
    // post.
    info.set("index", migrationIndex_);
    info.set("count", static_cast<int>(migrationFiles_.size()));
    post(EngineNotifications::kIcloudMigrationProgress, info);
    ++migrationIndex_;
    after(kMigrationStepDelay, [this] { icloud_migration(); });
  };
  if (document_) {
    auto doc = document_;
    // Closed before the next step because icloud_migration puts a new document into document_.
    doc->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, advance](bool) {
      document_.reset();
      advance();
    })));
  } else {
    advance();
  }
}

void SessionCloudStorage::finishMigration() {
  post(EngineNotifications::kIcloudMigrationStop);
  // Lists the migrated files first, since the choice below depends on whether urls_ is empty.
  icloud_processmonitoring();
  // The document is the one left open by the last migrated file. It is null when the last file did
  // not decode, because the step before had closed its own.
  if (document_ && document_->currentsession) {
    icloud_currentsessionindex_update();
    manager_.deleteCurrentSession();
    manager_.setCurrentSession(document_->currentsession);
    hostClearSession();
    icloud_updatesession();
  } else if (!urls_.empty()) {
    // Nothing was migrated: open the newest document already there.
    icloud_loadwithurl(urls_[0]);
  } else {
    manager_.setCurrentSession(demoSession());
    icloud_installdemosong();
  }
  manager_.resume();
  loadingsession_ = false;
}

// ---- engine refresh, switch, document states, alerts

void SessionCloudStorage::icloud_updatesession() {
  if (auto* host = SessionHost::current()) host->updateEnginePartsWithSession();
  // The controls are told 0.1 seconds after the engine refresh. Going through after() means that
  // icloud_close also cancels this notice.
  after(0.1, [] { post(EngineNotifications::kSongUpdateControls); });
}

void SessionCloudStorage::icloud_updateswitch() {
  post(EngineNotifications::kIcloudUpdateSwitch);
}

void SessionCloudStorage::icloud_currentdocument_changes(SessionDocument* doc) {
  // Other documents are opened too, for example while preloading, and their state changes must not
  // raise alerts about the current song.
  if (!doc || doc != document_.get()) return;
  auto cancelDisabled = [this] {
    if (disabledTimer_) {
      tarvo::RunLoop::main().cancelTimer(disabledTimer_);
      pending_.erase(disabledTimer_);
      disabledTimer_ = 0;
    }
  };
  switch (doc->documentState()) {
    case SessionDocument::State::SavingError:
      cancelDisabled();
      // The check keeps one alert from being shown again while it waits for an answer. An alert of
      // another type is replaced, and its answer is then handled as the new type.
      if (alerttype_ != kAlertDeleted) showAlert(kAlertDeleted);
      break;
    case SessionDocument::State::InConflict:
      cancelDisabled();
      if (alerttype_ != kAlertConflict) showAlert(kAlertConflict);
      break;
    case SessionDocument::State::EditingDisabled:
      // Each new change restarts the wait, so a burst of changes leads to one modified alert after
      // the last of them.
      cancelDisabled();
      disabledTimer_ = after(kDocumentDisabledDelay, [this] {
        // Cleared first because the timer has fired; a later cancelDisabled must not use the old
        // id.
        disabledTimer_ = 0;
        icloud_documentdisabled();
      });
      break;
    default: break;
  }
}

void SessionCloudStorage::icloud_documentdisabled() {
  if (alerttype_ != kAlertModified) showAlert(kAlertModified);
}

void SessionCloudStorage::icloud_erroralert() {
  TLOG("icloud_erroralert");
  // Set before icloud_close so that icloud_save writes nothing during the switch to local storage.
  alerttype_ = kAlertError;
  post(EngineNotifications::kIcloudLoadingProgress, false);
  defaults().setBool(EngineSettingsKeys::kIcloud, false);
  defaults().synchronize();
  // The setting is already off at this point. icloud_close cancels remaining retries and brings
  // back local storage, and the alert then explains the change to the user.
  icloud_close();
  showAlert(kAlertError);
}

void SessionCloudStorage::keepACopy() {
  auto current = manager_.currentSession();
  // A song named "Demo" is saved as "DEMO - COPY", with a number added if that file exists.
  icloud_duplicate(upper(current ? current->name() : SessionManager::kUntitledName) + " - COPY");
}

void SessionCloudStorage::alertView_clickedButtonAtIndex(int button) {
  const int type = alerttype_;
  // Cleared before the action runs: the branches below may save, which needs kAlertNone, or raise
  // a new alert, whose type must not be wiped afterwards. The local type keeps the one being
  // answered.
  alerttype_ = kAlertNone;
  switch (type) {
    case kAlertOnOff:
      defaults().setBool(EngineSettingsKeys::kIcloud, button == 1);
      defaults().synchronize();
      if (button == 1) icloud_init();
      post(EngineNotifications::kIcloudUpdateSwitch);
      break;
    case kAlertModified:
      if (button == 0) {
        // Finds the modified file's present place in the list, since its new date may have moved
        // it to the front.
        icloud_currentsessionindex_update();
        const int i = manager_.currentSessionIndex();
        if (i >= 0 && i < static_cast<int>(urls_.size()))
          manager_.loadSavedSession(i);
        else
          manager_.newSession("default");
      } else {
        keepACopy();
      }
      break;
    case kAlertDeleted:
      if (button == 1) {
        keepACopy();
      } else if (!urls_.empty()) {
        manager_.loadSavedSession(0);
      } else {
        manager_.newSession("default");
      }
      break;
    case kAlertConflict: {
      if (!document_) break;
      auto doc = document_;
      const std::string url = doc->fileURL();
      if (button == 1) {  // "Latest": the file as it is now
        doc->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, url](bool) {
          document_.reset();
          icloud_loadwithurl(url);
        })));
      } else {  // "Current": this device's Session written over the file
        doc->closeWithCompletionHandler(guarded(std::function<void(bool)>([this, url](bool) {
          // A fresh document is opened on the same url so that it starts from the file as it is
          // now. Its Session is then replaced with the one in memory and saved over the file.
          auto reopened = std::make_shared<SessionDocument>(url);
          document_ = reopened;
          reopened->openWithCompletionHandler(
              guarded(std::function<void(bool)>([this, reopened, url](bool ok) {
                if (!ok) {
                  TLOG("ICLOUDALERT_INCONFLICT failed openWithCompletionHandler=%s", url.c_str());
                  return;
                }
                reopened->currentsession = manager_.currentSession();
                // A poll may have raised another alert while the document was closing and opening,
                // and icloud_save would then refuse to write the chosen version.
                alerttype_ = kAlertNone;
                icloud_save();
              })));
        })));
      }
      break;
    }
    case kAlertMigrationEmpty:
    case kAlertMigrationFilled:
      manager_.setCurrentSessionIndex(0);
      defaults().setInteger(EngineSettingsKeys::kCurrentSessionIndex, 0);
      defaults().synchronize();
      if (button == 1) {
        startMigration();
      } else if (type == kAlertMigrationEmpty) {
        manager_.setCurrentSession(demoSession());
        icloud_installdemosong();
      } else {
        post(EngineNotifications::kIcloudLoadingProgress, true);
        tarvo::RunLoop::main().performOnMain(guarded([this] {
          // Checked when the call runs, because a poll in between may have found the folder empty.
          if (!urls_.empty()) icloud_loadwithurl(urls_[0]);
        }));
      }
      break;
    // The error alert ends here: its single button only clears alerttype_, as the switch to local
    // storage was already started.
    default: break;
  }
}

std::string SessionCloudStorage::getSessionNameAt(int index) const {
  TLOG("getSessionNameAt STORAGETYPE_ICLOUD sessionIndex=%i sessionnames count=%i", index,
       static_cast<int>(names_.size()));
  // An index outside the list gives the untitled name, so callers may ask while the lists are
  // still empty.
  if (index < 0 || index >= static_cast<int>(names_.size())) return SessionManager::kUntitledName;
  return names_[index];
}

void SessionCloudStorage::undo() {
  // Nothing registers undo actions with the documents, so there is never anything to undo.
  TLOG("undo STORAGETYPE_ICLOUD");
}

void SessionCloudStorage::redo() {
  // No song data changes here; the host refreshes its parts and the controls are told at once,
  // without the delay used by icloud_updatesession.
  if (auto* host = SessionHost::current()) host->updateEnginePartsWithSession();
  post(EngineNotifications::kSongUpdateControls);
}
