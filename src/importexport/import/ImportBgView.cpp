/*
 * Dims what lies behind the popups when told to by notification: the show and hide observers both
 * end in display(), which changes the flag, the alpha and the touch handling together so that they
 * cannot disagree.
 */
#include "importexport/import/ImportBgView.h"

#include "app/AppNotifications.h"
#include "platform/foundation/NotificationCenter.h"

using namespace tarvo;

ImportBgView::ImportBgView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::black());
  setAlpha(0);
  setUserInteractionEnabled(false);
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(AppNotifications::kImportBgShow, [this](const Notification&) { display(true); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kImportBgHide, [this](const Notification&) { display(false); }));
}

void ImportBgView::display(bool show) {
  visible_ = show;
  setAlpha(show ? 0.5 : 0);
  // While shown it swallows touches meant for the stage behind.
  setUserInteractionEnabled(show);
}
