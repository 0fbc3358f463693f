// Engine record store: see EngineRecordStore.h.
#include "audioengine/engine/EngineRecordStore.h"

#include <filesystem>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

// Loads the engine record from its archive file, or makes a new one, then keeps that file current
// from a repeating main-loop timer. Marking only sets a flag; a later tick archives the record and
// hands the bytes to the queue. initSavedSession() has to run before the record is read or saved,
// because the accessors and saveSession() dereference it unchecked.
EngineRecordStore::EngineRecordStore(Gates gates) : gates_(std::move(gates)) {
  AudioEngineSession::registerArchiveClass();
}

EngineRecordStore::~EngineRecordStore() {
  // The timer's callback captures this, so it is cancelled first; then the queued writes finish.
  if (hasTimer_) tarvo::RunLoop::main().cancelTimer(timer_);
  queue_.waitIdle();
}

std::string EngineRecordStore::folderPath() {
  return tarvo::AppPaths::documents() + "/.data/savedSessions";
}
std::string EngineRecordStore::filePath() {
  return folderPath() + "/audioEngineSession";
}

void EngineRecordStore::initSavedSession() {
  savedSession_.reset();
  std::error_code ec;
  if (std::filesystem::is_directory(folderPath(), ec)) {
    std::string error;
    auto object = tarvo::KeyedUnarchiver::unarchiveFile(filePath(), &error);
    savedSession_ = std::dynamic_pointer_cast<AudioEngineSession>(object);
    // A missing file is a normal first start and stays quiet.
    if (!savedSession_ && std::filesystem::exists(filePath(), ec))
      TNOTICE("Cannot read the sound settings: %s", error.c_str());
  } else {
    tarvo::AppPaths::makeFolders(folderPath());
  }
  runSaveSession_ = false;
  if (!savedSession_) {
    savedSession_ = std::make_shared<AudioEngineSession>();
    // Marked at once, so a new record reaches the disk without any volume change.
    runSaveSession_ = true;
  }
  initAutoSaveSessionTimer();
}

void EngineRecordStore::initAutoSaveSessionTimer() {
  if (hasTimer_) tarvo::RunLoop::main().cancelTimer(timer_);
  // A write shows nothing: an idle page stays idle.
  timer_ =
      tarvo::RunLoop::main().scheduleBackgroundTimer(kAutoSaveInterval, true, [this] { autoSaveSession(); });
  hasTimer_ = true;
}

void EngineRecordStore::autoSaveSession() {
  // A gated tick returns with the mark still set, so a later tick saves the change.
  if (gates_.appIsInBackground && gates_.appIsInBackground()) return;
  if (gates_.liveRecording && gates_.liveRecording()) return;
  if (!runSaveSession_) return;
  saveSession();
  runSaveSession_ = false;
}

void EngineRecordStore::saveSession() {
  // The job shares only these bytes, so the record may change while the write is queued.
  auto data = std::make_shared<std::vector<uint8_t>>(tarvo::KeyedArchiver::archivedData(*savedSession_));
  queue_.async([data] {
    tarvo::AppPaths::makeFolders(folderPath());
    std::string error;
    // A failed write is retried at the next change of the master volume.
    if (!tarvo::AtomicFile::write(filePath(), *data, &error))
      TNOTICE("Sound settings not saved: %s", error.c_str());
  });
}

void EngineRecordStore::waitForWrites() {
  queue_.waitIdle();
}
