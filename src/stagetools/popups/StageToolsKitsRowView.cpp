/*
 * Shows one kit's name and, for a user kit, wires an edit and a delete button to the actions it
 * was given. Each button has a role text of its own, and the row observes the touch-up
 * notification named by the common prefix plus that role.
 */
#include "stagetools/popups/StageToolsKitsRowView.h"

#include <string>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/StringExtended.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;
namespace look = ControlsLook;

StageToolsKitsRowView::StageToolsKitsRowView(int index, int shapetype, const Rect& frame,
                                             const Color& textcolor, Actions actions)
    : View(frame), index_(index), shapetype_(shapetype) {
  const double u = UIController::instance().uiratio, W = frame.size.width, H = frame.size.height;
  const MKitManager& kits = MKitManager::instance();

  label_ = std::make_shared<Label>(Rect{20 * u, 0, W - 40 * u, H});
  label_->setText(StringExtended::uppercaseString(kits.getkitsnameatindex(index)));
  label_->setTextAlignment(TextAlignment::Center);
  label_->setFont(Font(look::fontMedium, 22 * u));
  label_->setTextColor(textcolor);
  label_->setBackgroundColor(Color::clear());
  label_->setUserInteractionEnabled(false);
  addSubview(label_);

  // A built-in kit ends here, with both button pointers null and nothing observed.
  if (!kits.kitisuserkit(index)) return;
  // A user kit has a row in each family's strip, so the index alone would let one press reach four
  // rows. Family 2 and kit 17 give "2_17".
  const std::string suffix = std::to_string(shapetype) + "_" + std::to_string(index);
  const Color color = look::darkhigh.withAlpha(0), high = Color::black().withAlpha(0.5);
  const std::string editrole = StageToolsNotifications::kRoleKitsEditPrefix + suffix;
  const std::string deleterole = StageToolsNotifications::kRoleKitsDeletePrefix + suffix;
  editbutton_ =
      std::make_shared<MButton>(Rect{W - 110 * u, 0, 40 * u, 50 * u}, editrole, "", "editsmall", color, high);
  addSubview(editbutton_);
  deletebutton_ = std::make_shared<MButton>(Rect{W - 70 * u, 0, 40 * u, 50 * u}, deleterole, "", "closesmall",
                                            color, high);
  addSubview(deletebutton_);

  auto& nc = NotificationCenter::defaultCenter();
  const std::string up = AppNotifications::kMbuttonTouchupPrefix;
  observers_.push_back(
      nc.addObserver(up + editrole, [edit = actions.edit, shapetype, index](const Notification&) {
        if (edit) edit(shapetype, index);
      }));
  observers_.push_back(
      nc.addObserver(up + deleterole, [remove = actions.remove, shapetype, index](const Notification&) {
        if (remove) remove(shapetype, index);
      }));
}

StageToolsKitsRowView::~StageToolsKitsRowView() = default;
