#include "importexport/clipboard/ClipboardDialogView.h"

#include <algorithm>

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/UIController.h"
#include "platform/ui/Label.h"

using namespace tarvo;

ClipboardDialogView::ClipboardDialogView(Size size, Button close, Button act)
    : View(Rect{0, 0, size.width, size.height}) {
  constexpr double kButtonHeight = 50;
  setBackgroundColor(ControlsLook::slatedark);
  titlelabel_ = std::make_shared<Label>(Rect{20, 20, size.width - 40, 60});
  hintlabel_ = std::make_shared<Label>(
      Rect{20, 100, size.width - 40, std::min(160.0, size.height - 100 - kButtonHeight - 10)});
  titlelabel_->setFont(Font(ControlsLook::fontMedium, 32));
  hintlabel_->setFont(Font(ControlsLook::fontRegular, 22));
  hintlabel_->setNumberOfLines(0);
  for (auto& l : {titlelabel_, hintlabel_}) {
    l->setTextColor(ControlsLook::cream);
    l->setBackgroundColor(Color::clear());
    addSubview(l);
  }
  const double half = size.width / 2, y = size.height - kButtonHeight;
  close_ = std::make_shared<MButton>(Rect{0, y, half, kButtonHeight}, close.role, close.title, "",
                                     ControlsLook::wine, ControlsLook::winehigh);
  act_ = std::make_shared<MButton>(Rect{half, y, half, kButtonHeight}, act.role, act.title, "",
                                   ControlsLook::slate, ControlsLook::darkhigh);
  for (auto& b : {close_, act_}) {
    b->updatefont(Font(ControlsLook::fontMedium, 24));
    addSubview(b);
  }
  setHidden(true);
}

ClipboardDialogView::~ClipboardDialogView() = default;

void ClipboardDialogView::showcentred() {
  const Size screen = UIController::instance().screensize;
  setCenter({screen.width / 2, screen.height / 2});
  if (superview()) superview()->bringSubviewToFront(this);
  setHidden(false);
}
