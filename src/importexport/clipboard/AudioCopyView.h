// The copy dialog: names the recording it offers, COPY puts it on the
// clipboard (a refusal is shown and nothing is copied), DONE closes it. It
// opens on "POPUP_AUDIOCOPY_SHOWTOOL" with the file's path, which the export
// popup's clipboard destination posts for "session.wav".
#pragma once

#include <memory>
#include <vector>

#include "importexport/clipboard/AudioCopy.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/View.h"

class MButton;
namespace tarvo {
class Label;
}

class AudioCopyView : public tarvo::View {
 public:
  explicit AudioCopyView(std::unique_ptr<tarvo::AudioCopy> copy);
  ~AudioCopyView() override;

  // Opens on the path set with audiocopysetfilepath.
  void showcopytool();
  void hidecopytool();
  // COPY: true once the file is on the clipboard.
  bool docopy();
  bool shown() const { return !isHidden(); }
  bool copied() const { return copied_; }
  tarvo::AudioCopy& copy() { return *copy_; }
  MButton* copybutton() const { return copybutton_.get(); }
  MButton* donebutton() const { return donebutton_.get(); }
  tarvo::Label* hintlabel() const { return hintlabel_.get(); }

 private:
  std::unique_ptr<tarvo::AudioCopy> copy_;
  std::shared_ptr<tarvo::Label> titlelabel_, hintlabel_;
  std::shared_ptr<MButton> copybutton_, donebutton_;
  bool copied_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};
