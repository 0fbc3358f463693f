// The look the clipboard's two dialogs share: a dark panel with a title, a
// hint of several lines, and two buttons side by side along its bottom (the
// one that closes on the left, the one that acts on the right), the panel as
// tall as its hint needs. Hidden until shown, then centred on the screen over
// the other popups.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

class MButton;
namespace tarvo {
class Label;
}

class ClipboardDialogView : public tarvo::View {
 public:
  struct Button {
    const char* role;
    std::string title;
  };
  ClipboardDialogView(tarvo::Size size, Button close, Button act);
  ~ClipboardDialogView() override;

  bool shown() const { return !isHidden(); }
  tarvo::Label* titlelabel() const { return titlelabel_.get(); }
  tarvo::Label* hintlabel() const { return hintlabel_.get(); }
  MButton* closebutton() const { return close_.get(); }
  MButton* actbutton() const { return act_.get(); }

 protected:
  // Ends the panel below the hint's text, then shows it in the middle of the screen.
  void showcentred();

 private:
  void fitcontent();

  std::shared_ptr<tarvo::Label> titlelabel_, hintlabel_;
  std::shared_ptr<MButton> close_, act_;
};
