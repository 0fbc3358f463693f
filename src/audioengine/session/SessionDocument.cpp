// SessionDocument: file-backed Session document with asynchronous completions.
#include "audioengine/session/SessionDocument.h"

#include <sys/stat.h>

#include "audioengine/EngineNotifications.h"
#include "audioengine/session/SessionHost.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

SessionDocument::SessionDocument(std::string path) : path_(std::move(path)) {}

// The title also names the Session that contentsForType creates when none exists, so it has to be
// set before a first save.
void SessionDocument::setsessiontitle(const std::string& title) {
  sessiontitle_ = title;
  localizedName_ = title;
}

// The current session is replaced only after unarchiving succeeds; unreadable contents leave the
// previous one in place.
bool SessionDocument::loadFromContents(const std::vector<uint8_t>& contents) {
  std::string error;
  auto session = Session::unarchive(contents, &error);
  if (!session) {
    TLOG("SessionDocument cannot read %s: %s", path_.c_str(), error.c_str());
    return false;
  }
  currentsession = std::move(session);
  return true;
}

std::vector<uint8_t> SessionDocument::contentsForType() {
  // Saving without a session creates one and makes it current in the manager and, if there is a
  // host, in the engine.
  if (!currentsession) {
    currentsession = std::make_shared<Session>(sessiontitle_);
    SessionManager::instance().setCurrentSession(currentsession);
    if (auto* host = SessionHost::current()) host->engineSetCurrentSession(currentsession);
  }
  return currentsession->archivedData();
}

double SessionDocument::modificationTime(const std::string& path) {
  struct stat st;
  // Since -1 means no regular file, saveToURL can test for an existing one with >= 0.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // For example, 20 s and 500000000 ns give 20.5.
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
}

void SessionDocument::finishLater(Completion done, bool success) {
  if (!done) return;
  // For a document not owned by a shared_ptr, lock() yields null rather than throwing, and the
  // completion still runs.
  auto self = weak_from_this().lock();  // a shared document lives until its completion has run
  tarvo::RunLoop::main().performOnMain([self, done = std::move(done), success] { done(success); });
}

void SessionDocument::openWithCompletionHandler(Completion done) {
  std::vector<uint8_t> bytes;
  // A failed read skips parsing, and either failure leaves the open flag, state and known time
  // untouched.
  const bool ok = tarvo::AtomicFile::readAll(path_, bytes) && loadFromContents(bytes);
  if (ok) {
    open_ = true;
    knownMtime_ = modificationTime(path_);
    state_ = State::Normal;
  }
  finishLater(std::move(done), ok);
}

void SessionDocument::closeWithCompletionHandler(Completion done) {
  // Closing writes nothing and keeps currentsession; unsaved changes need a saveToURL first.
  open_ = false;
  state_ = State::Closed;
  finishLater(std::move(done), true);
}

void SessionDocument::saveToURL(const std::string& path, SaveOperation op, Completion done) {
  bool ok = true;
  // Only ForCreating refuses an existing file, and it does so before contentsForType could create
  // a session.
  if (op == SaveOperation::ForCreating && modificationTime(path) >= 0) {
    TLOG("SessionDocument: %s already exists", path.c_str());
    ok = false;
  }
  if (ok) {
    std::string error;
    ok = tarvo::AtomicFile::write(path, contentsForType(), &error);
    if (!ok) TLOG("SessionDocument cannot write %s: %s", path.c_str(), error.c_str());
  }
  // The document adopts the new path only once the write succeeds.
  if (ok) {
    path_ = path;
    open_ = true;
    state_ = State::Normal;
    knownMtime_ = modificationTime(path_);
  }
  finishLater(std::move(done), ok);
}

// Posts even if the state is unchanged, whereas open, close and save assign state_ directly and
// post nothing.
void SessionDocument::setDocumentState(State state) {
  state_ = state;
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kSessionDocumentStateChanged,
                                                  tarvo::Value::unowned(this));
}
