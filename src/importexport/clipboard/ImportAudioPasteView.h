// The paste dialog over the import popup: it names the track and pastes the
// clipboard's audio into it. A failed paste is shown and changes nothing;
// closing without pasting posts nothing.
#pragma once

#include <memory>
#include <vector>

#include "importexport/clipboard/AudioPaste.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/View.h"

class MButton;
namespace tarvo {
class Label;
}

class ImportAudioPasteView : public tarvo::View {
 public:
  explicit ImportAudioPasteView(std::unique_ptr<tarvo::AudioPaste> paste);
  ~ImportAudioPasteView() override;

  // "POPUP_IMPORTAUDIOPASTE_SHOWTOOL" with the track number.
  void showpastetool(int track);
  void hidepastetool();
  bool shown() const { return !isHidden(); }
  tarvo::AudioPaste& paste() { return *paste_; }
  MButton* pastebutton() const { return pastebutton_.get(); }
  MButton* cancelbutton() const { return cancelbutton_.get(); }

 private:
  std::unique_ptr<tarvo::AudioPaste> paste_;
  std::shared_ptr<tarvo::Label> titlelabel_, hintlabel_;
  std::shared_ptr<MButton> pastebutton_, cancelbutton_;
  std::vector<tarvo::ObserverToken> observers_;
};
