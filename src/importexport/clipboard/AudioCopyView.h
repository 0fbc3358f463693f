// The copy dialog: names the recording it offers, COPY puts it on the
// clipboard (a refusal is shown and nothing is copied), DONE closes it. It
// opens on "POPUP_AUDIOCOPY_SHOWTOOL" with {filepath, filename}: the file to
// copy and the name the user knows it by, which the export popup's clipboard
// destination posts for its take ("session.wav" under the take's name).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "importexport/clipboard/AudioCopy.h"
#include "importexport/clipboard/ClipboardDialogView.h"
#include "platform/foundation/ObserverToken.h"

class AudioCopyView : public ClipboardDialogView {
 public:
  explicit AudioCopyView(std::unique_ptr<tarvo::AudioCopy> copy);
  ~AudioCopyView() override;

  // Opens on the path set with audiocopysetfilepath.
  void showcopytool();
  void hidecopytool();
  // COPY: true once the file is on the clipboard.
  bool docopy();
  bool copied() const { return copied_; }
  tarvo::AudioCopy& copy() { return *copy_; }
  MButton* copybutton() const { return actbutton(); }
  MButton* donebutton() const { return closebutton(); }

 private:
  // The name the hint gives the recording: the one it was shown with, else the file's.
  std::string shownname() const;

  std::unique_ptr<tarvo::AudioCopy> copy_;
  std::string shownname_;
  bool copied_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};
