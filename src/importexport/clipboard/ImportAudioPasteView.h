// The paste dialog over the import popup: it names the track and pastes the
// clipboard's audio into it. A failed paste is shown and changes nothing;
// closing without pasting posts nothing.
#pragma once

#include <memory>
#include <vector>

#include "importexport/clipboard/AudioPaste.h"
#include "importexport/clipboard/ClipboardDialogView.h"
#include "platform/foundation/ObserverToken.h"

class ImportAudioPasteView : public ClipboardDialogView {
 public:
  explicit ImportAudioPasteView(std::unique_ptr<tarvo::AudioPaste> paste);
  ~ImportAudioPasteView() override;

  // "POPUP_IMPORTAUDIOPASTE_SHOWTOOL" with the track number.
  void showpastetool(int track);
  void hidepastetool();
  tarvo::AudioPaste& paste() { return *paste_; }
  MButton* pastebutton() const { return actbutton(); }
  MButton* cancelbutton() const { return closebutton(); }

 private:
  std::unique_ptr<tarvo::AudioPaste> paste_;
  std::vector<tarvo::ObserverToken> observers_;
};
