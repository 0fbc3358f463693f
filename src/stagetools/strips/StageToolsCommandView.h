// The command bar at the top of the stage page: play/pause, REC, FILE, the
// kit-set strip, MIXER, FX, SETTINGS and UNDO. It owns no model: it acts on
// the current stage, the kit and song managers and the live recorder, opens
// and closes popups by their notifications, and asks the tutorial before
// acting. The top bar shows, hides and fades it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "stagetools/strips/StageToolsFileMenu.h"
#include "stagetools/strips/StageToolsKitSetsStrip.h"
#include "stagetools/strips/StageToolsRecording.h"
#include "stagetools/strips/StageToolsStrip.h"

class StageToolsCommandView : public StageToolsStrip {
 public:
  // Width of the kit-set strip: fixed on phones, the tablet layout's own choice.
  static constexpr double kPhoneStripWidth = 136;
  static constexpr double kTabletStripWidth = 225;

  StageToolsCommandView();
  ~StageToolsCommandView() override;

  void show() override;
  // Also ends a recording in progress (rec_cancel).
  void hide() override;
  // The play/pause picture from the stage's paused flag.
  void playpauseupdate();
  // The play/pause picture fully shown again (no caller: an inter-app host
  // that drives the transport would dim it while it is away).
  void playpauseconnectionupdate() { playpausebutton_->updateimgalpha(1); }

  // Button actions (the buttons' touch-up notifications lead here).
  void playpause();
  void rec();
  void file();
  void mixer();
  void fx();
  void settings();
  void undo();
  void undoupdate();
  // A tap on a kit-set page.
  void kitsshow();

  // Recording ends that bypass the tutorial and act only while recording:
  // the app going to the background, the recorder ending the take by itself
  // and keeping it (the disk alert's "Yes", a failed write, the size limit;
  // the recorder says why), leaving the stage (the take is kept as a quit
  // keeps it: "STAGE_TOOLS_REC_INTERRUPTED").
  void rec_stop();
  void rec_stopped();
  void rec_cancel();

  MButton* playpausebutton() const { return playpausebutton_.get(); }
  MButton* recbutton() const { return recbutton_.get(); }
  MButton* filebutton() const { return filebutton_.get(); }
  MButton* mixerbutton() const { return mixerbutton_.get(); }
  MButton* fxbutton() const { return fxbutton_.get(); }
  MButton* settingsbutton() const { return settingsbutton_.get(); }
  MButton* undobutton() const { return undobutton_.get(); }
  StageToolsKitSetsStrip* kitsstrip() const { return kitsstrip_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  const StageToolsRecording& recording() const { return *recording_; }
  StageToolsFileMenu& filemenu() const { return *filemenu_; }

 private:
  void buildbuttons(double stripwidth);
  void observe();
  // Opens the popup, or closes it when it is the one showing.
  void togglepopup(int popup, const char* hidename, const char* showname,
                   const tarvo::Value& showobject = {});
  // The tutorial gives one control back.
  void givecontrol(tarvo::View& control);
  // Stops the recording and hands it to the export popup.
  void endrecording();
  std::vector<MButton*> buttons() const;

  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<MButton> playpausebutton_, recbutton_, filebutton_, mixerbutton_, fxbutton_,
      settingsbutton_;
  std::shared_ptr<StageToolsKitSetsStrip> kitsstrip_;
  std::shared_ptr<MButton> undobutton_;
  std::unique_ptr<StageToolsRecording> recording_;
  std::unique_ptr<StageToolsFileMenu> filemenu_;
  std::vector<tarvo::ObserverToken> observers_;
};
