// The microphone popup: PLAY, REC, CANCEL and SAVE under a live level bar,
// showing what its MicrophoneRecorder does.
#pragma once

#include <memory>
#include <vector>

#include "importexport/microphone/MicrophoneRecorder.h"
#include "platform/foundation/ObserverToken.h"
#include "stagetools/popups/StageToolsPopup.h"

// Declared here and in the namespace below because the members only point to these types, which
// spares includers their headers.
class MButton;
namespace tarvo {
class ImageView;
}

class ImportMicView : public StageToolsPopup {
 public:
  explicit ImportMicView(std::unique_ptr<tarvo::MicrophoneRecorder> recorder);
  ~ImportMicView() override;

  // Dereferences without a check, so the constructor must be given a recorder.
  tarvo::MicrophoneRecorder& recorder() { return *recorder_; }
  // These accessors lend plain pointers that stay valid only while the view holds the buttons.
  MButton* recbutton() const { return recbutton_.get(); }
  MButton* playbutton() const { return playbutton_.get(); }
  MButton* savebutton() const { return savebutton_.get(); }
  MButton* cancelbutton() const { return cancelbutton_.get(); }
  tarvo::View* metersimgview() const { return metersimgview_.get(); }

 private:
  void display(const tarvo::Value& object);
  void update();
  void closed() override;

  // Declared first and so destroyed after the members below; a recorder destroyed while still
  // shown calls onChange once more.
  std::unique_ptr<tarvo::MicrophoneRecorder> recorder_;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> micview_;
  std::shared_ptr<tarvo::View> metersimgview_;
  std::shared_ptr<MButton> playbutton_, recbutton_, cancelbutton_, savebutton_;
  // Declared last, so the tokens are destroyed before the views and the recorder.
  std::vector<tarvo::ObserverToken> observers_;
};
