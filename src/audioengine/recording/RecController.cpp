// Recorder base: flags, file type, the hand-over of the file writer to the
// render thread, the free-space check and its alert's answer, the countdown
// preference and the trim to AAC (see RecController.h).
#include "audioengine/recording/RecController.h"

#include <cmath>
#include <cstdio>
#include <thread>

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "platform/audio/AudioFormat.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/FreeSpace.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {
// Stands in while no alerts are set, so callers of alerts() need no null check. Its low-disk
// question is never answered: the recording goes on and alertType stays set.
RecorderAlerts& silentAlerts() {
  static RecorderAlerts none;
  return none;
}
// Both pointers are shared by all recorders and not owned; what they point to must outlive its use
// here, or be replaced with null first.
RecorderAlerts* currentAlerts = nullptr;
RecorderTrimmer* currentTrimmer = nullptr;
}  // namespace

RecController::~RecController() {
  // Withdraws the writer from the render thread and waits for an append in progress before the
  // members it uses are destroyed.
  finishFileWriter();
}

void RecController::setAlerts(RecorderAlerts* alerts) {
  currentAlerts = alerts;
}

RecorderAlerts& RecController::alerts() {
  return currentAlerts ? *currentAlerts : silentAlerts();
}

void RecController::setTrimmer(RecorderTrimmer* trimmer) {
  currentTrimmer = trimmer;
}

void RecController::setAudioType(int64_t code) {
  switch (code) {
    case kAIFF:
      fileType = kAIFF;
      fileAudioExtension = "aif";
      break;
    case kM4A:
      fileType = kM4A;
      fileAudioExtension = "m4a";
      break;
    case kCAF:
      fileType = kCAF;
      fileAudioExtension = "caf";
      break;
    default:
      fileType = kWAVE;
      fileAudioExtension = "wav";
      break;
  }
}

bool RecController::fileTypeIsValid(const std::string& name) {
  for (const char* ext : {"wav", "aif", "m4a", "caf"})
    if (name.find(ext) != std::string::npos) return true;
  return false;
}

void RecController::resetFlags() {
  isCounting = false;
  isRecording = false;
  isEnding = false;
  isCancelling = false;
}

void RecController::stop() {
  isUp = false;
  resetFlags();
}

void RecController::failFromCallback(RecorderAlerts::StopReason) {
  cancelFromCallback();
}

// A file writer without isRecording still counts as something to cancel; with neither, only the
// two flags are cleared.
void RecController::cancelFromUI() {
  isCounting = false;
  isEnding = false;
  if (isRecording && receiverServesRequests())
    isCancelling = true;
  else if (isRecording || hasFileWriter())
    cancelFromCallback();
}

void RecController::alertView_clickedButtonAtIndex(int index) {
  if (alertType == kOutOfDiskSpaceAlert) {
    if (index == 1)
      endFromCallback();
    else if (index == 0)
      cancelFromCallback();
  }
  // Cleared after either button, so a second answer finds no open alert and does nothing.
  alertType = kNoAlert;
}

void RecController::readCountdownPreference(const char* ranOnceKey, bool storeOffWhenUnset) {
  tarvo::UserDefaults& defaults = tarvo::UserDefaults::standard();
  if (!defaults.boolForKey(ranOnceKey)) {
    defaults.setBool(ranOnceKey, true);
    if (storeOffWhenUnset && !defaults.boolForKey(EngineSettingsKeys::kHasCountdown))
      defaults.setBool(EngineSettingsKeys::kHasCountdown, false);
  }
  hasCountdown = defaults.boolForKey(EngineSettingsKeys::kHasCountdown);
}

void RecController::setCountdownOn() {
  setCountdown(true);
}

void RecController::setCountdownOff() {
  setCountdown(false);
}

void RecController::setCountdown(bool on) {
  if (hasCountdown == on) return;
  hasCountdown = on;
  tarvo::UserDefaults& defaults = tarvo::UserDefaults::standard();
  // The stored object is read, not just its boolean, so that a key that holds no number is told
  // apart from a stored NO and gets written.
  const tarvo::Value stored = defaults.objectForKey(EngineSettingsKeys::kHasCountdown);
  if (stored.isNumber() && stored.asBool() == on) return;
  defaults.setBool(EngineSettingsKeys::kHasCountdown, on);
  defaults.synchronize();
}

bool RecController::trimAudio(float seconds) {
  TLOG("durationInSec_=%f", seconds);
  if (!currentTrimmer || trimming_ || hasFileWriter() || filePath.empty()) return false;
  const size_t slash = filePath.rfind('/');
  // "/rec/take.wav" becomes "/rec/_take.wav". Without a slash rfind() gives npos, and npos + 1
  // wraps to 0, so "take.wav" becomes "_take.wav".
  const std::string aside = filePath.substr(0, slash + 1) + "_" + filePath.substr(slash + 1);
  if (std::rename(filePath.c_str(), aside.c_str()) != 0) {
    TLOG("Nothing to trim at %s", filePath.c_str());
    return false;
  }
  // The time range is kept in hundredths of a second.
  const uint64_t hundredths = seconds > 0 ? uint64_t(std::llround(double(seconds) * 100)) : 0;
  // At 44,100 Hz a hundredth is exactly 441 frames: 1.234 s rounds to 123 hundredths and gives
  // 54,243 frames. Zero, negative and NaN seconds give 0 frames.
  const uint64_t frames = hundredths * uint64_t(tarvo::kEngineSampleRate) / 100;
  // Copied, so that a filePath changed during the conversion cannot make a failure put the
  // original back under another name.
  const std::string path = filePath;
  // Set before the conversion starts, so that this line cannot overwrite the false its completion
  // stores.
  trimming_ = true;
  // trim_ keeps the conversion alive. Dropping it also silences the callback, which is why the
  // callback may hold `this`.
  trim_ = currentTrimmer->trimToAac(aside, path, frames, [this, aside, path](bool completed) {
    trimming_ = false;
    if (completed) {
      TLOG("done...");
      audioTrimCompleteSelector();
    } else {
      TLOG("failed...");
      std::rename(aside.c_str(), path.c_str());
    }
  });
  if (!trim_) {
    trimming_ = false;
    std::rename(aside.c_str(), path.c_str());
    return false;
  }
  return true;
}

int RecController::appendFromRender(const float* left, const float* right, uint32_t frames) {
  // Announce the use before reading the pointer; finishFileWriter() clears the
  // pointer before it waits for the announcement to end (both sequentially
  // consistent, so one of the two sides always sees the other).
  renderUsesWriter_.store(true, std::memory_order_seq_cst);
  tarvo::AsyncAudioFileWriter* w = writer_.load(std::memory_order_seq_cst);
  // -1 stands for no writer; any non-zero status leaves the frame count as it was.
  const int status = w ? w->append(left, right, frames) : -1;
  renderUsesWriter_.store(false, std::memory_order_release);
  if (status == 0) processedFramesCount.fetch_add(frames, std::memory_order_relaxed);
  return status;
}

// Uses the same announcement as appendFromRender(). The flag is a single bool, not a count, so the
// two must not overlap on different threads: the first to finish would withdraw the other's
// announcement.
bool RecController::writerHasRoomFor(uint32_t frames) {
  renderUsesWriter_.store(true, std::memory_order_seq_cst);
  tarvo::AsyncAudioFileWriter* w = writer_.load(std::memory_order_seq_cst);
  const bool room = !w || w->hasRoomFor(frames);
  renderUsesWriter_.store(false, std::memory_order_release);
  return room;
}

void RecController::setFileWriter(std::unique_ptr<tarvo::AsyncAudioFileWriter> writer) {
  // The old file is finished before owned_ is replaced, since the assignment would free a writer
  // the render thread may still be using. The new pointer is published last, once owned_ holds the
  // writer.
  finishFileWriter();
  owned_ = std::move(writer);
  writer_.store(owned_.get(), std::memory_order_seq_cst);
}

uint64_t RecController::finishFileWriter() {
  // The order matters: with the pointer cleared, a later append finds null, and the wait below
  // covers one that had already read it. Only then may the writer be finished and freed.
  writer_.store(nullptr, std::memory_order_seq_cst);
  while (renderUsesWriter_.load(std::memory_order_seq_cst)) std::this_thread::yield();
  // A repeated call ends here, returning 0 and leaving filesFinished_ alone.
  if (!owned_) return 0;
  owned_->finish();
  ++filesFinished_;
  const uint64_t frames = owned_->framesWritten();
  owned_.reset();
  return frames;
}

std::unique_ptr<tarvo::AsyncAudioFileWriter> RecController::beginWriter(const std::string& path) const {
  const StreamFormat format =
      streamFormat ? streamFormat() : StreamFormat{tarvo::kEngineSampleRate, tarvo::kEngineChannels};
  if (format.sampleRate != tarvo::kEngineSampleRate || format.channels != tarvo::kEngineChannels) {
    TLOG("No writer for the stream format %.0f Hz, %d channels", format.sampleRate, format.channels);
    return nullptr;
  }
  // kWAVE and kM4A both keep this default: the recorder itself writes no AAC, which comes from
  // trimAudio().
  tarvo::AudioFileWriter::Type type = tarvo::AudioFileWriter::Type::WAV;
  if (fileType == kAIFF) type = tarvo::AudioFileWriter::Type::AIFF;
  if (fileType == kCAF) type = tarvo::AudioFileWriter::Type::CAF;
  auto writer = std::make_unique<tarvo::AsyncAudioFileWriter>();
  writer->setFrameLimit(frameLimit);
  std::string error;
  if (!writer->open(path, type, &error)) {
    TLOG("The writer could not begin: %s", error.c_str());
    return nullptr;
  }
  return writer;
}

void RecController::beginRecordingSession() {
  diskAlertShown_ = false;
  alertType = kNoAlert;
  processedFramesCount = 0;
  ++session_;
}

std::string RecController::folderOfFile() const {
  const size_t slash = filePath.rfind('/');
  // A bare "take.wav" and a root-level "/take.wav" both fall back to the temporary folder;
  // "/rec/take.wav" gives "/rec".
  if (slash == std::string::npos || slash == 0) return tarvo::AppPaths::temporary();
  return filePath.substr(0, slash);
}

bool RecController::enoughFreeDiskSpace() const {
  // Starts at the maximum, so a negative reading from freeBytesOn() leaves it there and counts as
  // enough room.
  uint64_t free = UINT64_MAX;
  if (freeSpace) {
    free = freeSpace();
  } else {
    // No folder to write to (none could be made on a full disk) is no room.
    const std::string folder = folderOfFile();
    const int64_t room = folder.empty() ? 0 : tarvo::freeBytesOn(folder);
    if (room >= 0) free = static_cast<uint64_t>(room);
  }
  // Strictly more: exactly 104,857,600 free bytes is already too little.
  return free > kLowDiskSpaceBytes;
}

void RecController::checkLiveRecDiskSpace() {
  if (!isRecording || enoughFreeDiskSpace() || diskAlertShown_) return;
  // This flag, the session number and alertType are all set before the question is asked, because
  // the answer may come at once, inside the call. The answer handler ignores a button unless
  // alertType is already set.
  diskAlertShown_ = true;
  const uint64_t session = session_;
  alertType = kOutOfDiskSpaceAlert;
  alerts().askKeepOnLowDiskSpace([this, session](bool keep) {
    if (session != session_) return;  // answered after a newer recording began
    alertView_clickedButtonAtIndex(keep ? 1 : 0);
  });
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kOutOfDiskSpace);
}
