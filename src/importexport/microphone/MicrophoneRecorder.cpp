/*
 * Drives the microphone popup as a state machine on the main run loop, with three timers: one
 * drains the capture device, one counts the take's seconds and one watches playback. The drain
 * passes samples to the level meter and, while a take is open, to its file. A take ends through
 * stopTake(), which records in takeComplete_ whether the file closed well, and save() relies on
 * that before moving it. Showing and hiding go through display(), a toggle that save() and
 * cancel() address by notification.
 */
#include "importexport/microphone/MicrophoneRecorder.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "app/AppNotifications.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"

namespace tarvo {

namespace N = ImportExportNotifications;

MicrophoneRecorder::MicrophoneRecorder(std::string temporaryFolder, CaptureFactory captureFactory)
    : temporaryFolder_(std::move(temporaryFolder)), captureFactory_(std::move(captureFactory)) {}

MicrophoneRecorder::~MicrophoneRecorder() {
  // hide() cancels the timers whose callbacks hold this object; it also calls onChange, so
  // whatever that captured must still exist.
  if (visible()) hide();
}

std::string MicrophoneRecorder::sourcePath(int track) const {
  // Tracks count from 0 and file names from 1: track 0 gives tmpuserkit_1.wav.
  return tarvo::AppPaths::scratchFile(temporaryFolder_, "tmpuserkit_" + std::to_string(track + 1) + ".wav");
}

std::string MicrophoneRecorder::recordingLabel() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32];
  if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
    return "Recording ";
  return std::string("Recording ") + text;
}

void MicrophoneRecorder::alert(const std::string& message) {
  TLOG("%s", message.c_str());
  if (onAlert) onAlert(message);
}

void MicrophoneRecorder::changed() {
  if (onChange) onChange();
}

void MicrophoneRecorder::cancelTimer(RunLoop::TimerId& id) {
  // Zero means no timer, so clearing the id makes a repeated cancel harmless.
  if (id) RunLoop::main().cancelTimer(id);
  id = 0;
}

void MicrophoneRecorder::display(const Value& object) {
  if (visible())
    hide();
  else
    show(static_cast<int>(object.asInt()));
}

void MicrophoneRecorder::show(int track) {
  trackindex_ = track;
  state_ = State::Idle;
  recordertime_ = 0;
  takeComplete_ = false;
  tarvo::OwnEntries::remove(takePath());
  meter_.reset();
  meterWidth_ = LevelMeter::widthForDb(LevelMeter::kFloorDb);
  capture_ = captureFactory_ ? captureFactory_() : nullptr;
  std::string why = "no capture device";
  // If the device fails to open, the popup still shows in Idle but without a meter timer, and
  // rec() answers with an alert because capture_ is null.
  if (!capture_ || !capture_->open(&why)) {
    capture_.reset();
    alert("The microphone cannot be opened: " + why);
  } else {
    meterstimer_ = RunLoop::main().scheduleTimer(kMeterInterval, true, [this] { metersupdate(); });
  }
  changed();
}

void MicrophoneRecorder::hide() {
  cancelTimer(meterstimer_);
  cancelTimer(recordertimer_);
  // Comes before the device is closed, as stopTake() drains its last samples into the file.
  stopTake();
  stopPlayer();
  if (capture_) capture_->close();
  capture_.reset();
  state_ = State::Hidden;
  changed();
}

void MicrophoneRecorder::metersupdate() {
  if (!capture_) return;
  capture_->drain([this](const int16_t* samples, size_t count) {
    meter_.feed(samples, count);
    if (take_.isOpen()) take_.write(samples, count);
  });
  meterWidth_ = meter_.width();
  // Checked after the drain, so samples delivered before the loss are already in the take.
  // capture_ is null when stopTake() runs, which then only closes the file.
  if (capture_->lost()) {
    capture_->close();
    capture_.reset();
    cancelTimer(meterstimer_);
    if (state_ == State::Recording) {
      cancelTimer(recordertimer_);
      stopTake();
      state_ = State::TakeReady;
    }
    alert("The microphone was disconnected");
  }
  changed();
}

void MicrophoneRecorder::stopTake() {
  if (!take_.isOpen()) return;
  if (capture_)
    capture_->drain([this](const int16_t* samples, size_t count) { take_.write(samples, count); });
  takeComplete_ = take_.close();
}

void MicrophoneRecorder::stopPlayer() {
  cancelTimer(audioplayertimer_);
  if (!player_) return;
  player_->stop();
  // Released a moment later, as every stopped player is.
  RunLoop::main().performAfterDelay(0.1, [player = std::move(player_)] {});
  player_.reset();
}

void MicrophoneRecorder::rec() {
  if (state_ == State::Hidden) return;
  if (state_ == State::Recording) {
    cancelTimer(recordertimer_);
    stopTake();
    state_ = State::TakeReady;
    preview();
    return;
  }
  stopPlayer();
  if (!capture_) {
    alert("The microphone cannot be opened");
    return;
  }
  std::string why;
  // Cleared before open() replaces the file, so a failed start cannot leave an earlier take
  // counted as complete.
  takeComplete_ = false;
  if (!take_.open(takePath(), &why)) {
    alert("The recording cannot be written: " + why);
    return;
  }
  recordertime_ = 0;
  recordertimer_ = RunLoop::main().scheduleTimer(1.0, true, [this] { recorderupdate(); });
  state_ = State::Recording;
  changed();
}

void MicrophoneRecorder::recorderupdate() {
  // The count is compared before it is raised: ticks 1 to 30 see 0 to 29, tick 31 sees 30, and
  // rec(), finding Recording, ends the take and plays it.
  if (recordertime_++ >= kLongestTakeSeconds) rec();
}

void MicrophoneRecorder::preview() {
  // A second press only stops and rewinds. The state changes at the next 0.1 s tick, when
  // audioplayerupdate() finds nothing playing, releases the player and returns to TakeReady.
  if (state_ == State::Previewing) {
    if (player_) {
      player_->stop();
      player_->setCurrentTime(0);
    }
    return;
  }
  if (state_ != State::TakeReady) return;
  player_ = PreviewPlayer::create(takePath());
  if (!player_) {
    changed();
    return;
  }
  player_->play();
  state_ = State::Previewing;
  audioplayertimer_ = RunLoop::main().scheduleTimer(0.1, true, [this] { audioplayerupdate(); });
  changed();
}

void MicrophoneRecorder::audioplayerupdate() {
  if (player_ && player_->isPlaying()) return;
  stopPlayer();
  if (state_ == State::Previewing) state_ = State::TakeReady;
  changed();
}

void MicrophoneRecorder::save() {
  if (state_ == State::Hidden) return;
  cancelTimer(recordertimer_);
  stopTake();
  if (state_ == State::Recording) state_ = State::TakeReady;
  struct stat st {};
  // An empty take can close without error, hence the frame count; the stat notices a file that has
  // gone since.
  const bool haveTake =
      takeComplete_ && take_.frames() > 0 && ::stat(takePath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (!haveTake) {
    alert("There is no recording to save");
    changed();
    return;
  }
  stopPlayer();
  // The rename replaces a source already there. It converts nothing: the file is still the take's
  // CAF under a .wav name.
  if (std::rename(takePath().c_str(), sourcePath(trackindex_).c_str()) != 0) {
    alert("The recording could not be saved");
    return;
  }
  const int track = trackindex_;
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.post(N::kPopupImportmicProcess, track);
  Value label = Value::dictionary();
  label.set("trackindex", track);
  label.set("filename", recordingLabel());
  label.set("importtype", kImportType);
  center.post(N::kPopupImportTrackUpdate, label);
  center.post(N::kPopupImportmicDisplay);
  center.post(N::kPopupImporttrimDisplay, track);
}

void MicrophoneRecorder::cancel() {
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.post(N::kPopupImportmicDisplay);
  center.post(AppNotifications::kPopupImportDisplay);
}

}  // namespace tarvo
