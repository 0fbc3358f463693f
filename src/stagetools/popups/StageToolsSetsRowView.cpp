/*
 * Builds one row of the kit-set list from the kit manager's set table and turns its taps into
 * changes of the current set. The row keeps its table index and a copy of the name. A tap stores
 * the choice and then posts a notification, on which the rows compare their index with the
 * manager's and restyle themselves, so no row needs to know another. Deletion runs through an
 * alert into a static function that no longer needs the row: it corrects the current index and
 * asks the chooser to rebuild its list.
 */
#include "stagetools/popups/StageToolsSetsRowView.h"

#include <string>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/StringExtended.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"
#include "stage/song/MSongManager.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/kits/UserKitSetRecord.h"

using namespace tarvo;
namespace look = ControlsLook;
namespace names = StageToolsNotifications;

namespace {
void postsetsrow(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}
}  // namespace

StageToolsSetsRowView::StageToolsSetsRowView(int index, const Rect& frame) : View(frame), index_(index) {
  const double u = UIController::instance().uiratio, W = frame.size.width, H = frame.size.height;
  const auto& sets = MKitManager::instance().kitssets();
  // An index outside the table gives an empty dictionary instead of a read past its end.
  const Value set = index >= 0 && index < int(sets.size()) ? sets[size_t(index)] : Value::dictionary();
  name_ = StringExtended::uppercaseString(set.stringFor("name"));

  bgview_ = std::make_shared<View>(Rect{0, 0, W, H});
  bgview_->setBackgroundColor(UIController::colorFromHexString("#" + set.stringFor("bgcolor"), 1));
  bgview_->setUserInteractionEnabled(false);
  addSubview(bgview_);

  label_ = std::make_shared<Label>(Rect{0, -2 * u, W, H});
  label_->setText(name_);
  label_->setTextAlignment(TextAlignment::Center);
  label_->setFont(Font(look::fontMedium, 30 * u));
  label_->setTextColor(look::cream);
  label_->setBackgroundColor(Color::clear());
  label_->setUserInteractionEnabled(false);
  addSubview(label_);

  // Added after the background and the label, which let touches through, so a tap anywhere on the
  // row lands here.
  rowbutton_ = std::make_shared<Button>(Rect{0, 0, W, H});
  rowbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { touchup(); });
  addSubview(rowbutton_);

  auto& nc = NotificationCenter::defaultCenter();
  // A null object eases the change while the chooser is the open popup. The chooser posts false
  // after switching lists, so freshly built rows take their look at once.
  observers_.push_back(nc.addObserver(names::kStagetoolsetsRowselect, [this](const Notification& n) {
    rowselect(UIController::instance().currentpopup == POPUP_KITSETS && n.object.isNull());
  }));
  if (!set.boolFor("userkit")) return;

  const Color color = look::darkhigh.withAlpha(0), high = Color::black().withAlpha(0.5);
  // The index is part of the role, so two rows' buttons never share a notification name: row 12
  // listens for the prefix followed by 12.
  const std::string editrole = names::kRoleSetsEditPrefix + std::to_string(index);
  const std::string deleterole = names::kRoleSetsDeletePrefix + std::to_string(index);
  // Edit and delete lie over the row button's right end, 50 units each, and are added after it so
  // that they get the taps there.
  editbutton_ =
      std::make_shared<MButton>(Rect{W - 100 * u, 0, 50 * u, 50 * u}, editrole, "", "edit", color, high);
  addSubview(editbutton_);
  deletebutton_ =
      std::make_shared<MButton>(Rect{W - 50 * u, 0, 50 * u, 50 * u}, deleterole, "", "close", color, high);
  addSubview(deletebutton_);
  const std::string up = AppNotifications::kMbuttonTouchupPrefix;
  observers_.push_back(nc.addObserver(up + editrole, [this](const Notification&) { setedit(); }));
  observers_.push_back(nc.addObserver(up + deleterole, [this](const Notification&) { setdelete(); }));
}

StageToolsSetsRowView::~StageToolsSetsRowView() {
  // The button's target holds a plain pointer to this row, so it is removed in case the button
  // outlives the row.
  rowbutton_->removeTargets(ControlEvent::TouchUpInside);
}

void StageToolsSetsRowView::rowselect(bool animated) {
  const MKitManager& kits = MKitManager::instance();
  // After a deletion the table may be shorter than when this row was built.
  if (index_ >= kits.getsetscount()) return;
  const bool current = index_ == kits.setkitindex();
  label_->setText(current ? "[ " + name_ + " ]" : "  " + name_ + "  ");
  auto apply = [this, current] { label_->setAlpha(current ? 1 : 0.5); };
  if (animated)
    Animator::shared().animate(AnimationOptions::easeOut(0.2, "rowselect"), apply);
  else
    apply();
}

void StageToolsSetsRowView::touchup() {
  // The choice comes first: the rows read the manager's current index when the notification
  // reaches them.
  KitSetChoice::choose(index_);
  postsetsrow(names::kStagetoolsetsRowselect);
  postsetsrow(names::kStagetoolsCommandSetsselect);
  MSongManager::instance().saveneeded();
}

void StageToolsSetsRowView::setedit() {
  touchup();
  postsetsrow(names::kStagetoolsetsEdit, Value(index_));
}

void StageToolsSetsRowView::setdelete() {
  // The answer acts on the set the row showed, if the table still holds it
  // at the same place: the list may have been rebuilt meanwhile.
  const int index = index_;
  const Value set = MKitManager::instance().kitssets()[size_t(index)];
  // The answer may come after the row is gone, so the closure takes copies of the index and the
  // set, not the row itself.
  auto alert = std::make_shared<AlertView>(
      Strings::localized("Common - Delete confirm"), "", Strings::localized("Common - No"),
      std::vector<std::string>{Strings::localized("Common - Yes")}, [index, set](AlertView&, int button) {
        if (button != 1) return;
        const auto& sets = MKitManager::instance().kitssets();
        if (index < int(sets.size()) && sets[size_t(index)] == set) deleteset(index);
      });
  alert->setDestructiveButtonIndex(1);
  alert->show();
}

void StageToolsSetsRowView::deleteset(int index) {
  MKitManager& kits = MKitManager::instance();
  if (UserKitSetRecord::position(index) < 0) return;
  // Taken before the removal, because both comparisons below use the old numbering.
  const int current = kits.setkitindex();
  UserKitSetRecord::remove(index);
  if (current == index) {
    // With ten sets, deleting current set 7 chooses 7 again, the former 8; deleting current set 9
    // leaves nine, so 8 is chosen.
    KitSetChoice::choose(index < kits.getsetscount() ? index : kits.getsetscount() - 1);
    MSongManager::instance().saveneeded();
  } else if (current > index) {
    // The same set, one place up: the song stores the index.
    kits.setSetkitindex(current - 1);
    MSongManager::instance().saveneeded();
  }
  // Posted once the index is right, since the chooser reads it while rebuilding.
  postsetsrow(AppNotifications::kStagetoolsetsUpdateset, Value(true));
  postsetsrow(names::kStagetoolsCommandSetsUpdate);
  postsetsrow(names::kStagetoolsCommandSetsselect);
}
