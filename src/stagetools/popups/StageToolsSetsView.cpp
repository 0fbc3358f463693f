/*
 * Shows the kit sets of one kind at a time, factory or user, and keeps the list in step with the
 * kit manager's current set. Notifications drive it: a change of the current set may switch the
 * list, a tab switches it by hand, and both paths then have the rows mark themselves and scroll to
 * the current one. Rows must exist before the row-select notification goes out, because a new row
 * has no mark until it hears one. Closing has two paths, told apart by a flag: hide() ends with
 * clean-up, while a handover to the kits popup does not.
 */
#include "stagetools/popups/StageToolsSetsView.h"

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;
namespace look = ControlsLook;
namespace names = StageToolsNotifications;

namespace {

double setsuiratio() {
  return UIController::instance().uiratio;
}
bool phone() {
  return UIController::instance().plateform == 1;
}
double setsshadowmargin() {
  return 10 * setsuiratio();
}
// The list's window: below the list buttons, above NEW for the user list.
double listheight(bool userlist) {
  // At uiratio 1 the user list gets 325 and the factory list 375; a phone takes 16 points off
  // either, and those are not scaled.
  return (userlist ? 325 : 375) * setsuiratio() - (phone() ? 16 : 0);
}
// Sized for the factory list, the taller one, so the popup keeps its size when the lists are
// switched. At uiratio 1 and off the phone this makes 470 x 445.
Rect setspopupframe() {
  const double m = setsshadowmargin();
  return {0, 0, 450 * setsuiratio() + 2 * m, 50 * setsuiratio() + listheight(false) + 2 * m};
}
double listbuttonfontsize(const std::string& language) {
  return language == "es" ? 20 : language == "ja" ? 22 : 28;
}
// Between a tab's edges and its title (points × uiratio).
constexpr double kTabMargin = 16;
void postsets(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}

}  // namespace

StageToolsSetsView::StageToolsSetsView() : StageToolsPopup(POPUP_KITSETS, setspopupframe()) {
  const UIController& ui = UIController::instance();
  const double u = setsuiratio(), m = setsshadowmargin(), W = 450 * u;
  shadowimgview_ = std::make_shared<ImageView>(bounds());
  shadowimgview_->setUserInteractionEnabled(false);
  addSubview(shadowimgview_);

  setsview_ = std::make_shared<View>(Rect{m, m, W, 50 * u + listheight(false)});
  setsview_->setBackgroundColor(look::darkhigh);
  if (ui.isiPhoneX()) setsview_->setCenter({setsview_->center().x + 62.5, setsview_->center().y});
  addSubview(setsview_);

  setscrollview_ = std::make_shared<ScrollView>(Rect{0, 50 * u, W, listheight(false)});
  // Has no height until setslistupdate() fills it.
  setscontentview_ = std::make_shared<View>(Rect{0, 0, W, 0});
  setscrollview_->addSubview(setscontentview_);
  setsview_->addSubview(setscrollview_);

  const Font listfont(look::fontMedium, listbuttonfontsize(ui.language) * u);
  // Both tabs have the same role and so share one observer; their tags, 0 and 1, are the values of
  // setstype_.
  tarvosetsbutton_ = std::make_shared<MButton>(Rect{0, 0, 225 * u, 50 * u}, names::kRoleSetsType,
                                               Strings::localized("Userkit - Tarvo soundkits"), "",
                                               look::darkhigh, look::slatedark);
  tarvosetsbutton_->setTag(0);
  tarvosetsbutton_->updatefont(listfont);
  setsview_->addSubview(tarvosetsbutton_);
  usersetsbutton_ = std::make_shared<MButton>(Rect{225 * u, 0, 225 * u, 50 * u}, names::kRoleSetsType,
                                              Strings::localized("Userkit - User soundkits"), "",
                                              look::darkhigh, look::slatedark);
  usersetsbutton_->setTag(1);
  usersetsbutton_->updatefont(listfont);
  setsview_->addSubview(usersetsbutton_);
  MButton::fittitles({tarvosetsbutton_.get(), usersetsbutton_.get()}, kTabMargin * u);
  // Starts exactly where the user list's window ends: 50 units of tabs plus listheight(true).
  newuserkitbutton_ = std::make_shared<MButton>(
      Rect{0, 375 * u - (phone() ? 16 : 0), W, 50 * u}, names::kRoleSetsNew,
      Strings::localized("Userkit - New user soundkits"), "", look::darkhigh, look::slatedark);
  newuserkitbutton_->updatefont(Font(look::fontMedium, 28 * u));
  newuserkitbutton_->setHidden(true);
  setsview_->addSubview(newuserkitbutton_);

  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  on(AppNotifications::kStagetoolsetsShow, [this](const Notification& n) { show(n.object.asBool(false)); });
  on(AppNotifications::kStagetoolsetsHide, [this](const Notification&) { hide(); });
  // It is the presence of an object that asks for a rebuild, not its value: false would rebuild as
  // well.
  on(AppNotifications::kStagetoolsetsUpdateset,
     [this](const Notification& n) { updateset(!n.object.isNull()); });
  on(names::kMbuttonTouchupSetsType,
     [this](const Notification& n) { setstypechange(int(n.object.asInt(0))); });
  on(names::kMbuttonTouchupSetsNew, [this](const Notification&) { setsnew(); });
  // Without an object the index is -1, which the kits popup gets as a new set.
  on(names::kStagetoolsetsEdit, [this](const Notification& n) { setsedit(int(n.object.asInt(-1))); });
}

StageToolsSetsView::~StageToolsSetsView() = default;

// ---- opening and closing ------------------------------------------------------

void StageToolsSetsView::show(bool back) {
  // Clears what an earlier hide() may have left set, so that closed() does not take this opening
  // for one being hidden.
  closing_ = false;
  if (back)
    openinplace(kFadeIn);
  else
    open();
}

void StageToolsSetsView::refresh() {
  shadowimgview_->setImageNamed("uishadow_square");
}

void StageToolsSetsView::hide() {
  if (!isopen()) return;
  // Set before close(), because closed() reads it to tell a hide from a handover.
  closing_ = true;
  close(kFadeOut);
}

void StageToolsSetsView::closed() {
  // After a handover the shadow image stays and no tools action is reported.
  if (!closing_) return;
  closing_ = false;
  shadowimgview_->setImage(nullptr);
  if (UIController::instance().plateform == 1) {
    TLOG("kitsshow");
    AppServices::checktoolsaction(StageToolsActions::kKitSetsClosed);
  }
}

void StageToolsSetsView::handover(int editmodesetindex) {
  // Does not go through hide(), so closing_ stays false. The fade takes 0.2 here, against 0.15 for
  // a plain close.
  fadeout(kFadeIn);
  postsets(AppNotifications::kImportBgShow);
  postsets(AppNotifications::kStagetoolskitsShow, Value(editmodesetindex));
}

void StageToolsSetsView::setsnew() {
  handover(-1);
}

void StageToolsSetsView::setsedit(int index) {
  handover(index);
}

// ---- the list -----------------------------------------------------------------

void StageToolsSetsView::updateset(bool rebuild) {
  MKitManager& kits = MKitManager::instance();
  const int old = setstype_;
  const int current = kits.setkitindex();
  // An index outside the table counts as a factory set, and the table is not read there.
  const bool user =
      current >= 0 && current < kits.getsetscount() && kits.kitssets()[size_t(current)].boolFor("userkit");
  setstype_ = user ? 1 : 0;
  // setstype_ starts at -1, which matches neither kind, so the first update builds the list even
  // without a rebuild.
  if (setstype_ != old || rebuild) {
    updatesetstypebuttons();
    setslistupdate();
  }
  // Sent even when the list was kept, since the current set may have moved within it.
  postsets(names::kStagetoolsetsRowselect);
  scrolloffsetupdate();
}

void StageToolsSetsView::setstypechange(int type) {
  setstype_ = type;
  setslistupdate();
  updatesetstypebuttons();
  // The object, though false, is not null, so the new rows take their look without animation.
  postsets(names::kStagetoolsetsRowselect, Value(false));
  scrolloffsetupdate();
}

std::vector<StageToolsSetsRowView*> StageToolsSetsView::rows() const {
  std::vector<StageToolsSetsRowView*> out;
  for (const auto& v : setscontentview_->subviews())
    if (auto* row = dynamic_cast<StageToolsSetsRowView*>(v.get())) out.push_back(row);
  return out;
}

void StageToolsSetsView::setslistupdate() {
  while (!setscontentview_->subviews().empty()) setscontentview_->subviews().back()->removeFromSuperview();
  const double u = setsuiratio(), W = setscrollview_->frame().size.width, H = 50 * u;
  const bool userlist = setstype_ != 0;
  const auto& sets = MKitManager::instance().kitssets();
  int n = 0;
  for (size_t i = 0; i < sets.size(); ++i) {
    if (sets[i].boolFor("userkit") != userlist) continue;
    // The row gets the table index i, not its place n in the list: with 20 factory sets, the first
    // user set is drawn at place 0 but acts on index 20.
    setscontentview_->addSubview(std::make_shared<StageToolsSetsRowView>(int(i), Rect{0, H * n, W, H}));
    ++n;
  }
  setscontentview_->setFrame(Rect{0, 0, W, H * n});
  setscontentview_->setClipsToBounds(true);
  setscrollview_->setFrame(Rect{0, 50 * u, W, listheight(userlist)});
  setscrollview_->setContentSize({W, H * n});
  setscrollview_->setScrollEnabled(true);
  newuserkitbutton_->setHidden(!userlist);
}

void StageToolsSetsView::updatesetstypebuttons() {
  // The tab of the shown list wears the other tab's two colours the other way round.
  MButton& shown = setstype_ == 0 ? *tarvosetsbutton_ : *usersetsbutton_;
  MButton& other = setstype_ == 0 ? *usersetsbutton_ : *tarvosetsbutton_;
  shown.updatecolor(look::slatedark, look::darkhigh);
  other.updatecolor(look::darkhigh, look::slatedark);
}

void StageToolsSetsView::scrolloffsetupdate() {
  MKitManager& kits = MKitManager::instance();
  const double u = setsuiratio();
  int a = 0, b = 0;
  // Counts user sets in a and factory sets in b. The steps below rely on the factory sets coming
  // first in the table, so that an index of b or more is a user set.
  for (const Value& set : kits.kitssets()) (set.boolFor("userkit") ? a : b)++;
  const int s = kits.setkitindex();
  double y = 0;
  if (setstype_ == 0) {
    if (s >= b)
      y = 0;
    else if (s < b - 7)
      y = 50 * u * s;
    else
      y = 50 * u * (b - 7) - 25 * u;
  } else if (a >= 7 && s >= b) {
    // k is the place within the user list. With 10 user sets, place 2 scrolls to 100 units and
    // places 4 to 9 share 200; fewer than seven sets stay at the top.
    const int k = s - b;
    y = k < a - 6 ? 50 * u * k : 50 * u * (a - 6);
  }
  setscrollview_->setContentOffset({0, y}, false);
}
