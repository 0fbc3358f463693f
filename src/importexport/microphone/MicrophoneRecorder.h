// What the microphone popup does, apart from its view.
//
// While shown, one capture device feeds both the level bar and, during a
// take, "audio.caf" in the temporary folder: the run loop drains it every
// 0.03 s. A take stops on its 31st second and plays back. Save hands on
// only a closed take of at least one frame (moved over the track's source
// "tmpuserkit_<n>.wav"), then asks for conversion, labels the row and opens
// the trim editor; without such a take the source stays and an alert says
// why. A device that cannot open, or goes away during a take, is shown; the
// frames taken so far stay.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "importexport/microphone/LevelMeter.h"
#include "importexport/microphone/MicrophoneTake.h"
#include "platform/audio/CaptureSource.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace tarvo {

class PreviewPlayer;

class MicrophoneRecorder {
 public:
  enum class State { Hidden, Idle, Recording, TakeReady, Previewing };
  using CaptureFactory = std::function<std::unique_ptr<CaptureSource>()>;
  static constexpr double kMeterInterval = 0.03;
  static constexpr int kLongestTakeSeconds = 30;
  static constexpr const char* kTakeName = "audio.caf";
  static constexpr const char* kImportType = "micro";

  // `temporaryFolder` ends with a slash.
  MicrophoneRecorder(std::string temporaryFolder, CaptureFactory captureFactory);
  ~MicrophoneRecorder();

  // An alert's message for the user.
  std::function<void(const std::string&)> onAlert;
  // Something the view shows changed (state, level).
  std::function<void()> onChange;

  // The display notification: shows for a track number, hides when shown.
  void display(const Value& object);
  void rec();
  void preview();
  void save();
  void cancel();

  State state() const { return state_; }
  bool visible() const { return state_ != State::Hidden; }
  int trackindex() const { return trackindex_; }
  float meterWidth() const { return meterWidth_; }
  int recordertime() const { return recordertime_; }
  int64_t takeFrames() const { return take_.frames(); }
  uint64_t overruns() const { return capture_ ? capture_->overruns() : 0; }
  std::string takePath() const { return tarvo::AppPaths::scratchFile(temporaryFolder_, kTakeName); }
  std::string sourcePath(int track) const;
  static std::string recordingLabel();

 private:
  void show(int track);
  void hide();
  void metersupdate();
  void recorderupdate();
  void audioplayerupdate();
  void stopTake();
  void stopPlayer();
  void cancelTimer(RunLoop::TimerId& id);
  void alert(const std::string& message);
  void changed();

  std::string temporaryFolder_;
  CaptureFactory captureFactory_;
  std::unique_ptr<CaptureSource> capture_;
  MicrophoneTake take_;
  LevelMeter meter_;
  std::shared_ptr<PreviewPlayer> player_;
  State state_ = State::Hidden;
  int trackindex_ = 0;
  int recordertime_ = 0;
  float meterWidth_ = 0;
  bool takeComplete_ = false;
  RunLoop::TimerId meterstimer_ = 0, recordertimer_ = 0, audioplayertimer_ = 0;
};

}  // namespace tarvo
