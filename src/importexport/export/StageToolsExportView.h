// The export popup (popup 15), opened when a live recording stops: a preview
// of "session.wav" (play button and position bar), the choice between the
// recording as made (WAVE) and a compressed copy (AAC), and the destination
// buttons. Opening pauses the stage (and remembers whether it played: it plays
// again when the popup has closed); the preview player is made only once the
// opening has ended and the live recorder has finished the file. The player
// comes from a factory the app sets (none: no preview). What a destination
// does is the destinations' handler's: the buttons post their index.
// A second page, for the video export, is built and kept ready: choosing it
// ("MBUTTON_TOUCHUP_EXPORT_VIDEO") starts the encoding once per showing and
// shows its progress, then the movie's poster and a SHARE button that opens
// the movie in the desktop's player. No control of the popup chooses it.
// The take is the user's work: closing the popup (its close button, Escape)
// before a destination sent the take anywhere asks first, and only "Drop"
// closes it; "Keep" (Return, Escape) leaves the popup open on the take.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "app/controls/MButtonToggle.h"
#include "app/controls/SliderBar.h"
#include "app/services/AudioPlayer.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "stagetools/popups/StageToolsPopup.h"

class StageToolsExportView : public StageToolsPopup {
 public:
  // A preview player and how to stop it.
  struct Preview {
    std::shared_ptr<AudioPlayer> player;
    std::function<void()> stop;
  };
  // Makes a player for a file; an empty Preview when it cannot.
  using PlayerFactory = std::function<Preview(const std::string& path)>;
  static void setPlayerFactory(PlayerFactory factory);

  static constexpr int kDestinations = 6;
  static constexpr double kWidth = 540;

  StageToolsExportView();
  ~StageToolsExportView() override;

  void show();
  // Closes at once, whatever became of the take.
  void hide();
  // The close button and Escape: hide(), after the question when the take
  // was not sent anywhere yet.
  void closerequest();
  void playpause();
  void highqualitytoggle();
  void compressedqualitytoggle();
  // The pages: audio (the one every showing opens on) or video.
  void pageupdate_audio();
  void pageupdate_video();
  // Opens the finished movie in the desktop's player.
  void videoexportdestination();
  // "Tarvo_MM-dd HH-mm-ss.<ext>" for the local time `when` (now by default).
  static std::string getfilename(const std::string& ext, std::time_t when = std::time(nullptr));

  bool doplayonhide() const { return doplayonhide_; }
  // Whether a destination sent this showing's take somewhere.
  bool takesent() const { return takesent_; }
  // Whether the popup shows a take that no destination sent anywhere yet.
  bool holdsunsenttake() const;
  bool audioinited() const { return audioinited_; }
  const std::shared_ptr<AudioPlayer>& audioplayer() const { return preview_.player; }
  int playersmade() const { return playersmade_; }
  MButtonToggle* highquality() const { return highqualitytoggle_.get(); }
  MButtonToggle* compressedquality() const { return compressedqualitytoggle_.get(); }
  MButton* destinationbutton(int i) const { return destinations_[size_t(i)].get(); }
  MButton* playbutton() const { return playbutton_.get(); }
  MButton* closebutton() const { return closebutton_.get(); }
  // The area of the buttons that the destinations fade and lock while they work.
  tarvo::View* exportview() const { return exportview_.get(); }
  // The caption under the quality toggles ("Log out" while signed in to a service).
  MButton* accountcaption() const { return accountcaption_.get(); }
  // Shows the caption with that text, or with none takes its row away: the
  // popup ends under the quality toggles and stays centred.
  void setaccountcaption(const std::string& text);
  SliderBar* sliderbar() const { return audioplayersliderbar_.get(); }
  bool showaudio() const { return showaudio_; }
  bool videoinited() const { return videoinited_; }
  tarvo::View* audioexportview() const { return audioexportview_.get(); }
  tarvo::View* videoexportview() const { return videoexportview_.get(); }
  tarvo::View* videoexportcacheview() const { return videoexportcacheview_.get(); }
  const std::string& videoexportprogresstext() const { return videoexportprogresslabel_->text(); }
  const std::string& videoexporttimelefttext() const { return videoexporttimeleftlabel_->text(); }
  MButton* videosharebutton() const { return videosharebutton_.get(); }

 protected:
  void closed() override;

 private:
  void audioinit();
  void audioplayersliderbarupdate();
  void dropplayer();
  void buildvideopage();
  void pageupdate();
  void videoinit();
  void storepage();
  // A finished or finishing take whose file holds something.
  static bool hastake();

  bool doplayonhide_ = false;
  bool takesent_ = false;
  bool audioinited_ = false;
  bool showaudio_ = true;
  bool videoinited_ = false;
  int playersmade_ = 0;
  uint64_t showing_ = 0;
  Preview preview_;
  tarvo::RunLoop::TimerId audioplayertimer_ = 0;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> exportview_, audioexportview_, exportbuttonsview_;
  std::shared_ptr<MButton> audioexportbutton_, closebutton_, playbutton_, accountcaption_;
  std::shared_ptr<SliderBar> audioplayersliderbar_;
  std::shared_ptr<tarvo::View> videoexportview_, videoexportcacheview_, videoexportbuttonsview_;
  std::shared_ptr<tarvo::Label> videoexportprogresslabel_, videoexporttimeleftlabel_;
  std::shared_ptr<MButton> videosharebutton_;
  std::vector<std::shared_ptr<MButton>> destinations_;
  std::shared_ptr<MButtonToggle> highqualitytoggle_, compressedqualitytoggle_;
  std::vector<tarvo::ObserverToken> observers_;
};
