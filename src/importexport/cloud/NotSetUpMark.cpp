// The title moves up by a sixth of the button's height; the mark takes the lower third.
#include "importexport/cloud/NotSetUpMark.h"

#include <memory>

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

// The mark is found by its tag among the direct subviews, so nothing is stored per button. The
// cast holds only while no other kind of subview on a button carries kTag.
Label* NotSetUpMark::of(const MButton& button) {
  for (const auto& v : button.subviews())
    if (v->tag() == kTag) return static_cast<Label*>(v.get());
  return nullptr;
}

bool NotSetUpMark::shown(const MButton& button) {
  const Label* mark = of(button);
  return mark && !mark->isHidden();
}

void NotSetUpMark::set(MButton& button, bool notsetup) {
  // The title is shifted by a relative amount below, so a repeated call with the same state must
  // end here or the title would move again.
  if (notsetup == shown(button)) return;
  Label* title = button.getlabel();
  const double h = button.bounds().size.height;
  Label* mark = of(button);
  if (!mark) {
    const Rect t = title ? title->frame() : button.bounds();
    auto made = std::make_shared<Label>(Rect{t.minX(), 0.58 * h, t.size.width, 0.3 * h});
    made->setTag(kTag);
    made->setText(Strings::localized("Export - Not set up"));
    made->setFont(Font(ControlsLook::fontRegular, 0.26 * h));
    made->setTextColor(ControlsLook::cream);
    made->setBackgroundColor(Color::clear());
    made->setTextAlignment(title ? title->textAlignment() : TextAlignment::Center);
    made->setAdjustsFontSizeToFitWidth(true);
    made->setUserInteractionEnabled(false);
    made->setHidden(true);
    button.addSubview(made);
    mark = made.get();
  }
  mark->setHidden(!notsetup);
  // At a height of 60 the title gets -10 on showing and +10 on hiding, which puts it back.
  button.addlabelgap({0, (notsetup ? -1 : 1) * h / 6});
}
