// The processing popup (popup 17) over the export popup: a progress bar with a
// title and a percentage, and CANCEL. Roles (the object of
// "STAGETOOLSPROCESSING_SHOW"): 0 converts "session.wav" to "session.m4a" for
// mail or the Documents folder, 3 converts before a cloud upload and stays open,
// 4 shows an upload's progress, 5 (kMailRole) says that the mail client is
// being opened, with no CANCEL (the hand-over cannot be taken back), until
// "STAGETOOLSPROCESSING_HIDE" or for at most kMailWait seconds; 1 and 2 are
// accepted but unused. When it has
// closed it tells the export popup "STAGETOOLSEXPORT_AACDONE" (role 0, the
// conversion done) or "STAGETOOLSEXPORT_RESUME". `aacprocessing` is set when a
// conversion is asked for (at the show) and cleared only when one completes;
// nothing starts once the popup has closed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "app/controls/SliderBar.h"
#include "importexport/export/AacFileConverter.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "stagetools/popups/StageToolsPopup.h"

class StageToolsProcessingView : public StageToolsPopup {
 public:
  static constexpr int kMailRole = 5;
  // A mail client started by the hand-over may hold it until the client is
  // closed: the wait is shown no longer than this.
  static constexpr double kMailWait = 10;

  StageToolsProcessingView();
  ~StageToolsProcessingView() override;

  // The cloud's upload cancel, called by CANCEL in role 4 (none: nothing).
  static void setUploadCancel(std::function<void()> cancel);

  void show(int role);
  void hide();
  void progress(float fraction);
  void roleupdate(int role);
  void cancel();

  int role() const { return role_; }
  bool aacprocessing() const { return aacprocessing_; }
  SliderBar* progresssliderbar() const { return progresssliderbar_.get(); }
  MButton* cancelbutton() const { return cancelbutton_.get(); }
  static std::string sourcePath();
  static std::string destinationPath();

 protected:
  void closed() override;

 private:
  void startconversion();
  void conversioncompleted();
  void conversionfailed();
  void fillbar(double fraction);

  int role_ = 0;
  bool aacprocessing_ = false;
  uint64_t showing_ = 0;  // counts showings, so a late timer leaves a newer one alone
  std::unique_ptr<AacFileConverter> aacconverter_;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> processingview_;
  std::shared_ptr<SliderBar> progresssliderbar_;
  std::shared_ptr<MButton> cancelbutton_;
  std::vector<tarvo::ObserverToken> observers_;
};
