/*
 * Edits a custom scale, or makes a new one, by picking a scale type and a root note on two paging
 * strips. The show request carries the entry's index; refresh turns it into the view's tag, the
 * strips' positions and the choice of buttons. Submit and remove work from that tag and from where
 * the strips stand, change the list in MScaleManager, and then announce the change, update the
 * stage grid, close the popup and ask for a save.
 */
#include "stagetools/popups/StageToolsScaleView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;

namespace {

double ratio() {
  return UIController::instance().uiratio;
}

std::string uppercase(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

int customscalecount() {
  // A list that does not exist counts as empty.
  const auto& scales = MScaleManager::instance().customscales();
  return scales ? static_cast<int>(scales->size()) : 0;
}

// The page a pager stands on, the nearer one when it rests between two.
int pageof(const ScrollView& pager, int pages) {
  const double width = pager.bounds().size.width;
  // A pager without width would divide by zero below, so it reports the first page.
  if (width <= 0) return 0;
  // With a width of 300, an offset of 430 gives 1.43 and page 1, and 450 gives 1.5 and page 2. The
  // clamp covers a strip pulled past either end.
  return std::clamp(static_cast<int>(std::lround(pager.contentOffset().x / width)), 0, pages - 1);
}

}  // namespace

StageToolsScaleView::StageToolsScaleView()
    : StageToolsPopup(POPUP_SCALE_EDITOR, Rect{0, 0, 300 * ratio(), 150 * ratio()}) {
  namespace N = StageToolsNotifications;
  const double r = ratio();
  const double W = 300 * r;

  // The shadow reaches 10 points beyond the panel on every side.
  shadowimgview_ = std::make_shared<ImageView>(Rect{-10 * r, -10 * r, W + 20 * r, 170 * r});
  addSubview(shadowimgview_);
  scaleview_ = std::make_shared<View>(bounds());
  scaleview_->setBackgroundColor(ControlsLook::nearblack);  // the lines between the pagers and the buttons
  addSubview(scaleview_);

  std::vector<std::string> scalenames, notenames;
  for (int i = 0; i < kScaleTypes; ++i) scalenames.push_back(uppercase(MScaleManager::getscalename(i)));
  for (int i = 0; i < kRootNotes; ++i)
    notenames.push_back(uppercase(UIController::instance().getnotename(i)));
  // Needs scaleview_ to exist, as makepager adds the strip to it. At a ratio of 1 the strips cover
  // 0 to 49 and 50 to 99 and the buttons start at 100, which leaves the one-point lines.
  scalesscrollview_ = makepager(Rect{0, 0, W, 49 * r}, scalenames, scalescontentview_);
  notesscrollview_ = makepager(Rect{0, 50 * r, W, 49 * r}, notenames, notescontentview_);

  const Font font(ControlsLook::fontMedium, 21 * r);
  const std::string submittitle = Strings::localized("Common - Submit Capital");
  removebutton_ = std::make_shared<MButton>(Rect{0, 100 * r, 100 * r, 50 * r}, N::kRoleScaleRemove,
                                            Strings::localized("Scale - Remove"), "", ControlsLook::wine,
                                            ControlsLook::winehigh);
  submitbutton_ = std::make_shared<MButton>(Rect{100 * r, 100 * r, 200 * r, 50 * r}, N::kRoleScaleSubmit,
                                            submittitle, "", ControlsLook::darkhigh, ControlsLook::slatedark);
  // Fills the whole row when there is nothing to remove, in place of the 100 and 200 wide pair. It
  // has the same role as the smaller submit button, so one observer serves both.
  largesubmitbutton_ =
      std::make_shared<MButton>(Rect{0, 100 * r, W, 50 * r}, N::kRoleScaleSubmit, submittitle, "",
                                ControlsLook::darkhigh, ControlsLook::slatedark);
  for (const auto& b : {removebutton_, submitbutton_, largesubmitbutton_}) {
    b->updatefont(font);
    scaleview_->addSubview(b);
  }

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(AppNotifications::kStagetoolsscaleShow,
                                      [this](const Notification& n) { show(n.object); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kStagetoolsscaleHide, [this](const Notification&) { hide(); }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupScaleRemove, [this](const Notification&) { remove(); }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupScaleSubmit, [this](const Notification&) { submit(); }));
}

StageToolsScaleView::~StageToolsScaleView() = default;

// Builds a strip with one page per title and hands the inner view back through `content`. Page i
// starts at i * w, so the page number is the index of the scale or note; refresh and pageof rely
// on this to turn values into offsets and back.
std::shared_ptr<ScrollView> StageToolsScaleView::makepager(const Rect& frame,
                                                           const std::vector<std::string>& titles,
                                                           std::shared_ptr<View>& content) {
  const double r = ratio();
  const double w = frame.size.width, h = frame.size.height;
  // Three titles on a 300 wide pager would give a 900 wide content.
  const Size size{w * static_cast<double>(titles.size()), h};
  auto pager = std::make_shared<ScrollView>(frame);
  content = std::make_shared<View>(Rect{{0, 0}, size});
  content->setClipsToBounds(true);
  for (size_t i = 0; i < titles.size(); ++i) {
    auto label = std::make_shared<Label>(Rect{w * static_cast<double>(i), 0, w, h});
    label->setTag(static_cast<int>(i));
    label->setTextAlignment(TextAlignment::Center);
    label->setText(titles[i]);
    label->setFont(Font(ControlsLook::fontMedium, 22 * r));
    label->setTextColor(ControlsLook::cream);
    label->setBackgroundColor(Color::clear());
    content->addSubview(label);
  }
  pager->addSubview(content);
  pager->setContentSize(size);
  pager->setPagingEnabled(true);
  pager->setScrollEnabled(true);
  pager->setClipsToBounds(true);
  pager->setBackgroundColor(ControlsLook::darkhigh);
  scaleview_->addSubview(pager);
  return pager;
}

void StageToolsScaleView::show(const Value& object) {
  // A request without a number means a new entry.
  requestedindex_ = object.isNumber() ? static_cast<int>(object.asInt()) : kNewEntry;
  // An index the list no longer holds has nothing to edit.
  if (requestedindex_ != kNewEntry && (requestedindex_ < 0 || requestedindex_ >= customscalecount())) return;
  // When the popup is already open this does nothing, and refresh does not run. The edit in
  // progress then keeps its tag although requestedindex_ has changed, which is why submit and
  // remove go by the tag.
  open(false);
}

void StageToolsScaleView::refresh() {
  const double w = scalesscrollview_->bounds().size.width;
  // A new entry starts on the first scale and the first root note.
  int scale = 0, rootnote = 0;
  const bool existing = requestedindex_ != kNewEntry;
  if (existing) {
    // The index was checked in show against the count, which is 0 for a null list, so both
    // dereferences hold here.
    const MScale& entry = *(*MScaleManager::instance().customscales())[static_cast<size_t>(requestedindex_)];
    scale = entry.scale();
    rootnote = entry.rootnote();
  }
  // The last entry cannot be removed.
  const bool removable = existing && customscalecount() >= 2;
  removebutton_->setHidden(!removable);
  submitbutton_->setHidden(!removable);
  largesubmitbutton_->setHidden(removable);
  setTag(requestedindex_);
  // The value times the page width: scale 2 on a 300 wide strip stands at 600. Both strips have
  // the same width, so w serves for the notes too.
  scalesscrollview_->setContentOffset({scale * w, 0});
  notesscrollview_->setContentOffset({rootnote * w, 0});
  shadowimgview_->setImageNamed("uishadow_rectangle");
}

void StageToolsScaleView::hide() {
  close(0.15);
}

void StageToolsScaleView::closed() {
  shadowimgview_->setImage(nullptr);
}

// The strip's position is the selection itself; there is no separate field to keep in step.
int StageToolsScaleView::selectedscale() const {
  return pageof(*scalesscrollview_, kScaleTypes);
}

int StageToolsScaleView::selectedrootnote() const {
  return pageof(*notesscrollview_, kRootNotes);
}

// Checked again at the moment of use, since the list can shrink while the popup is open.
bool StageToolsScaleView::editsentry() const {
  return tag() >= 0 && tag() < customscalecount();
}

void StageToolsScaleView::submit() {
  // The id is cleared as soon as closing starts, so a second tap during the fade out cannot add
  // the scale twice.
  if (!isopen()) return;
  MScaleManager& sm = MScaleManager::instance();
  if (tag() == kNewEntry) {
    sm.addcustomscale(selectedscale(), selectedrootnote());
  } else if (editsentry()) {
    sm.updatecustomscale(tag(), selectedscale(), selectedrootnote());
  } else {
    // The edited entry is gone: close without announcing a change or asking for a save.
    dismiss();
    return;
  }
  changed();
}

void StageToolsScaleView::remove() {
  if (!isopen()) return;
  // The list may have changed under the popup: the entry must still be there
  // and must not be the last one.
  if (!editsentry() || customscalecount() < 2) {
    dismiss();
    return;
  }
  MScaleManager::instance().removecustomscale(tag());
  changed();
}

// Called after the list has been altered, so that those who hear the update can read the new
// entries. The grid is updated only when there is a stage, while the save is requested either way.
void StageToolsScaleView::changed() {
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeScalesUpdate);
  if (const auto& stage = UIController::instance().stage) stage->updategrid();
  dismiss();
  AppServices::saveneeded();
}

void StageToolsScaleView::dismiss() {
  // Hides the dim layer that open() put up. The hide notification goes straight to hide() and
  // leaves that layer alone.
  NotificationCenter::defaultCenter().post(AppNotifications::kPopupBgHide);
  hide();
}
