/*
 * Lays out the shared panel in two steps: the constructor builds labels and buttons at a
 * provisional height and leaves the panel hidden, then showcentred() fits it to the hint's current
 * text, centres it and reveals it. Set the hint before calling showcentred(), since text set
 * afterwards is not measured until the next showing.
 */
#include "importexport/clipboard/ClipboardDialogView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/UIController.h"
#include "platform/ui/Label.h"

using namespace tarvo;

namespace {
constexpr double kButtonHeight = 50, kMargin = 20, kHintTop = 100, kHintGap = 30;
}  // namespace

ClipboardDialogView::ClipboardDialogView(Size size, Button close, Button act)
    : View(Rect{0, 0, size.width, size.height}) {
  setBackgroundColor(ControlsLook::slatedark);
  titlelabel_ = std::make_shared<Label>(Rect{kMargin, kMargin, size.width - 2 * kMargin, 60});
  // In a panel 300 high the hint first gets min(160, 300 - 100 - 50 - 10) = 140; the 10 keeps it
  // clear of the buttons.
  hintlabel_ = std::make_shared<Label>(Rect{kMargin, kHintTop, size.width - 2 * kMargin,
                                            std::min(160.0, size.height - kHintTop - kButtonHeight - 10)});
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

void ClipboardDialogView::fitcontent() {
  const double width = bounds().size.width, textwidth = width - 2 * kMargin;
  // Rounding up keeps the frame at least as tall as the text: 52.3 becomes 53.
  const double hint = std::ceil(hintlabel_->textSize(textwidth).height);
  hintlabel_->setFrame({kMargin, kHintTop, textwidth, hint});
  const double buttons = kHintTop + hint + kHintGap;
  close_->setFrame({0, buttons, width / 2, kButtonHeight});
  act_->setFrame({width / 2, buttons, width / 2, kButtonHeight});
  // With a hint 60 high the buttons start at 100 + 60 + 30 = 190 and the panel ends at 240.
  setBounds({0, 0, width, buttons + kButtonHeight});
}

void ClipboardDialogView::showcentred() {
  // The fit comes first so that the panel is centred at its final height; it is unhidden last,
  // once size, place and stacking order are settled.
  fitcontent();
  const Size screen = UIController::instance().screensize;
  setCenter({screen.width / 2, screen.height / 2});
  if (superview()) superview()->bringSubviewToFront(this);
  setHidden(false);
}
