/*
 * Lets the user choose a kit for each of four shape families by paging a strip per family, and
 * starts the making, editing and deleting of user kits and the saving of kit sets. A page that
 * settles is stored through KitSetChoice, loaded, and followed by a save request to the song
 * manager. The strips are rebuilt whole from MKitManager on each refresh or update, and must then
 * be scrolled to the current kits, since the rows' tags are the page numbers. editmodesetindex_
 * decides whether saving updates an existing set or asks for the name of a new one. Row actions
 * and the name alerts hold the popup weakly, as they may answer after it is gone.
 */
#include "stagetools/popups/StageToolsKitsView.h"

#include <cmath>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/KitImport.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/kits/UserKitRemoval.h"
#include "stagetools/kits/UserKitSetRecord.h"
#include "stagetools/popups/StageToolsMixerTrackView.h"

using namespace tarvo;
namespace look = ControlsLook;
namespace names = StageToolsNotifications;

namespace {

constexpr Color kStripColors[4] = {look::rgb(125, 31, 15), look::rgb(228, 197, 116), look::rgb(209, 190, 63),
                                   look::rgb(203, 190, 120)};
const char* const kMutePictures[4] = {"shapespicto_circle", "shapespicto_square", "shapespicto_triangle",
                                      "shapespicto_rectangle"};
// The place of the mute status among a family's mixer settings; muteupdate compares the value
// there with kMuted.
constexpr int kStatusKnob = 4;

double uiratio() {
  return UIController::instance().uiratio;
}
// Room around the controls for the shadow picture.
double shadowmargin() {
  return 10 * uiratio();
}
// The controls take 450 by 250, four strips of 50 and a bottom row of 50, with the margin on both
// sides: 470 by 270 at a ratio of 1.
Rect kitspopupframe() {
  const double u = uiratio(), m = shadowmargin();
  return {0, 0, 450 * u + 2 * m, 250 * u + 2 * m};
}
void post(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}
// The alert shown instead of a hand-over when the disk is nearly full.
bool spaceneeded() {
  // True means that the alert is already up and the caller must stop, as createnewkit and editkit
  // do.
  if (UIController::instance().freespaceavailable()) return false;
  std::make_shared<AlertView>("", Strings::localized("Userkit - Space needed"), "",
                              std::vector<std::string>{"OK"})
      ->show();
  return true;
}

}  // namespace

StageToolsKitsView::StageToolsKitsView() : StageToolsPopup(POPUP_KITS, kitspopupframe()) {
  const double u = uiratio(), m = shadowmargin();
  shadowimgview_ = std::make_shared<ImageView>(bounds());
  shadowimgview_->setUserInteractionEnabled(false);
  addSubview(shadowimgview_);

  kitsview_ = std::make_shared<View>(Rect{m, m, 450 * u, 250 * u});
  kitsview_->setBackgroundColor(look::slatedark);
  if (UIController::instance().isiPhoneX())
    kitsview_->setCenter({kitsview_->center().x + 62.5, kitsview_->center().y});
  addSubview(kitsview_);

  std::weak_ptr<View> weak = weak_from_this();
  for (int f = 0; f < 4; ++f) {
    auto strip = std::make_shared<ScrollView>(Rect{50 * u, 50 * u * f, 350 * u, 50 * u});
    strip->setTag(f);
    strip->setPagingEnabled(true);
    strip->setClipsToBounds(true);
    // The circle's dark names read on the light ground of the command bar's
    // kit-set tab; the others' light names on a dark one.
    strip->setBackgroundColor(f == 0 ? look::cream : look::nearblack);
    strip->onDidSettleOnPage = [this, f](ScrollView&) { scrollViewDidEndDecelerating(f); };
    auto content = std::make_shared<View>(Rect{0, 0, 350 * u, 50 * u});
    content->setTag(f);
    strip->addSubview(content);
    kitsview_->addSubview(strip);
    scrollviews_[size_t(f)] = strip;
    contentviews_[size_t(f)] = content;
  }

  for (int f = 0; f < 4; ++f) {
    mutebuttons_[size_t(f)] = std::make_shared<MButton>(
        Rect{0, 50 * u * f, 50 * u, 50 * u}, names::kRoleKitsMute, "", kMutePictures[f],
        look::rgb(23, 24, 25).withAlpha(0.5), look::rgb(42, 51, 55).withAlpha(0.9));
    // The four mute buttons share one role and so one notification. The tag carries the family,
    // which the handler expects as the notification's object.
    mutebuttons_[size_t(f)]->setTag(f);
    mutebuttons_[size_t(f)]->fitimg(36 * u);
    kitsview_->addSubview(mutebuttons_[size_t(f)]);
  }
  // Added after the strips and mute buttons so that it dims both: its 400 cover the button's 50
  // and the strip's 350 and end where the new-kit button begins. Interaction is off so that a
  // muted family's button can still be pressed.
  for (int f = 0; f < 4; ++f) {
    auto overlay = std::make_shared<View>(Rect{0, 50 * u * f, 400 * u, 50 * u});
    overlay->setBackgroundColor(Color::black().withAlpha(0.5));
    overlay->setUserInteractionEnabled(false);
    overlay->setAlpha(0);
    overlay->setTag(f);
    kitsview_->addSubview(overlay);
    shapesmuteviews_[size_t(f)] = overlay;
  }
  for (int f = 0; f < 4; ++f) {
    newbuttons_[size_t(f)] =
        std::make_shared<MButton>(Rect{400 * u, 50 * u * f, 50 * u, 50 * u}, names::kRoleKitsNew, "",
                                  "plus_small", look::darkhigh, look::slatedark);
    newbuttons_[size_t(f)]->setTag(f);
    kitsview_->addSubview(newbuttons_[size_t(f)]);
  }
  const Font font(look::fontMedium, 24 * u);
  cancelbutton_ = std::make_shared<MButton>(Rect{0, 200 * u, 175 * u, 50 * u}, names::kRoleKitsCancel,
                                            Strings::localized("Common - Cancel Capital"), "", look::wine,
                                            look::winehigh);
  cancelbutton_->updatefont(font);
  kitsview_->addSubview(cancelbutton_);
  savebutton_ = std::make_shared<MButton>(Rect{175 * u, 200 * u, 275 * u, 50 * u}, names::kRoleKitsSave,
                                          Strings::localized("Common - Submit Capital"), "", look::darkhigh,
                                          look::slatedark);
  savebutton_->updatefont(font);
  kitsview_->addSubview(savebutton_);

  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  // An object that is no number becomes -1, a family that createnewkit checks for.
  auto family = [](const Notification& n) { return int(n.object.asInt(-1)); };
  // A number names the set being edited, with -1 for a new one. It is kept until savecurrentset
  // reads it.
  on(AppNotifications::kStagetoolskitsShow, [this](const Notification& n) {
    // The import popup hands back without a set: the edit goes on.
    if (n.object.isNumber()) editmodesetindex_ = int(n.object.asInt());
    show();
  });
  on(AppNotifications::kStagetoolskitsHide, [this](const Notification&) { hidenotification(); });
  on(AppNotifications::kStagetoolskitsUpdate, [this](const Notification&) { updatekits(); });
  on(names::kStagetoolsmixerStatusupdate, [this](const Notification&) { muteupdate(); });
  on(names::kMbuttonTouchupKitsNew, [this, family](const Notification& n) { createnewkit(family(n)); });
  on(names::kMbuttonTouchupKitsCancel, [this](const Notification&) { hide(); });
  on(names::kMbuttonTouchupKitsSave, [this](const Notification&) { savecurrentset(); });
  on(names::kMbuttonTouchupKitsMute, [this, family](const Notification& n) { mute(family(n)); });
}

StageToolsKitsView::~StageToolsKitsView() = default;

// ---- opening and closing ------------------------------------------------------

void StageToolsKitsView::show() {
  openinplace(kFadeIn);
}

void StageToolsKitsView::refresh() {
  // Rows come first, because updatekitsoffsets looks for the current kit among them.
  initkits();
  updatekitsoffsets();
  muteupdate();
  shadowimgview_->setImageNamed("uishadow_square");
}

void StageToolsKitsView::hidenotification() {
  // A popup that is not open posts nothing, so a hide notification arriving then does not take the
  // import background away.
  if (!isopen()) return;
  fadeout(kFadeOut);
  post(AppNotifications::kImportBgHide);
}

void StageToolsKitsView::hide() {
  // The user's way out: besides closing, it calls up the sets popup, which the plain hide
  // notification does not.
  hidenotification();
  post(AppNotifications::kStagetoolsetsShow, Value(true));
}

void StageToolsKitsView::closed() {
  shadowimgview_->setImage(nullptr);
  // Until the next refresh the strips are empty and rows() returns nothing.
  removerows();
}

// ---- strips -------------------------------------------------------------------

void StageToolsKitsView::updatekits() {
  initkits();
  updatekitsoffsets();
}

void StageToolsKitsView::initkits() {
  for (int f = 0; f < 4; ++f) initsubkits(f);
}

void StageToolsKitsView::removerows() {
  for (auto& content : contentviews_)
    while (!content->subviews().empty()) content->subviews().back()->removeFromSuperview();
}

void StageToolsKitsView::initsubkits(int family) {
  View& content = *contentviews_[size_t(family)];
  ScrollView& strip = *scrollviews_[size_t(family)];
  while (!content.subviews().empty()) content.subviews().back()->removeFromSuperview();

  const MKitManager& kits = MKitManager::instance();
  const std::string key = KitSetChoice::refkey(family);
  // Each built-in kit that a set names for this family, once, in set order;
  // then every user kit.
  std::vector<int> indexes;
  // Refs already met, whether or not they led to a row. Sets naming a, b, a and c, where b has no
  // index in the kit table, give rows for a and c.
  std::vector<std::string> seen;
  for (const Value& set : MKitManager::instance().kitssets()) {
    const std::string ref = set.stringFor(key);
    if (std::find(seen.begin(), seen.end(), ref) != seen.end()) continue;
    seen.push_back(ref);
    // User kits are left out here because the loop below adds each of them; one named by a set
    // would otherwise appear twice.
    const int index = kits.getkitsrefindex(ref);
    if (index >= 0 && !kits.kitisuserkit(index)) indexes.push_back(index);
  }
  for (int index = 0; index < kits.getkitscount(); ++index)
    if (kits.kitisuserkit(index)) indexes.push_back(index);

  const double W = strip.bounds().size.width, H = strip.bounds().size.height;
  std::weak_ptr<View> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<StageToolsKitsView>(weak.lock()); };
  StageToolsKitsRowView::Actions actions;
  // Goes through a weak pointer, so a press that comes after the popup is gone does nothing.
  actions.edit = [self](int f, int index) {
    if (auto popup = self()) popup->editkit(f, index);
  };
  actions.remove = [self](int f, int index) {
    if (auto popup = self()) popup->deletekit(f, index);
  };
  for (size_t p = 0; p < indexes.size(); ++p) {
    // Row p fills page p: with W = 350 the third row starts at 700 and has tag 2, which is how a
    // settled page is traced back to its kit. The content's width of W times the row count ends
    // the paging at the last row.
    auto row = std::make_shared<StageToolsKitsRowView>(indexes[p], family, Rect{double(p) * W, 0, W, H},
                                                       kStripColors[family], actions);
    row->setTag(int(p));
    content.addSubview(row);
  }
  content.setFrame(Rect{0, 0, W * double(indexes.size()), H});
  strip.setClipsToBounds(true);
  strip.setContentSize(content.frame().size);
  strip.setScrollEnabled(true);
}

// The pointers are borrowed from the strip and hold only until its rows are next rebuilt or
// removed.
std::vector<StageToolsKitsRowView*> StageToolsKitsView::rows(int family) const {
  std::vector<StageToolsKitsRowView*> out;
  for (const auto& v : contentviews_[size_t(family)]->subviews())
    if (auto* row = dynamic_cast<StageToolsKitsRowView*>(v.get())) out.push_back(row);
  return out;
}

void StageToolsKitsView::updatekitsoffsets() {
  for (int f = 0; f < 4; ++f) updatekitsoffset(f);
}

void StageToolsKitsView::updatekitsoffset(int family) {
  const int current = KitSetChoice::kitindex(family);
  ScrollView& strip = *scrollviews_[size_t(family)];
  // The row's tag times the strip's width is its offset. If the current kit has no row, such as a
  // built-in kit that no set names, the strip stays where it is.
  for (StageToolsKitsRowView* row : rows(family)) {
    if (row->index() != current) continue;
    strip.setContentOffset({row->tag() * strip.bounds().size.width, 0}, false);
    return;
  }
}

void StageToolsKitsView::scrollViewDidEndDecelerating(int family) {
  ScrollView& strip = *scrollviews_[size_t(family)];
  const double w = strip.frame().size.width;
  if (w <= 0) return;
  // Rounds to the nearest page, so 690 on a strip 350 wide (1.97) counts as page 2. The check
  // above keeps a strip without width from being divided by.
  const long page = std::lround(strip.contentOffset().x / w);
  // Kit 0 is taken if no row carries the page's number.
  int index = 0;
  for (StageToolsKitsRowView* row : rows(family))
    if (row->tag() == page) index = row->index();
  // Settling back on the kit already in use neither loads it again nor asks for a save.
  if (index == KitSetChoice::kitindex(family)) return;
  // The index is stored first, since loadkit is told the family and not the kit.
  KitSetChoice::setkitindex(family, index);
  KitSetChoice::loadkit(family);
  MSongManager::instance().saveneeded();
}

// ---- mute -----------------------------------------------------------------------

// The overlays follow through the mixer's status update.
void StageToolsKitsView::mute(int family) {
  StageToolsMixerTrackView::togglemute(family);
}

void StageToolsKitsView::muteupdate() {
  const MStage* stage = UIController::instance().currentstage();
  Animator::shared().animate(AnimationOptions::easeOut(0.2, "mixertrackstatus"), [this, stage] {
    // Without a stage each family counts as not muted and its overlay fades out.
    for (int f = 0; f < 4; ++f) {
      const bool muted =
          stage && int(stage->mixersettings_get(f, kStatusKnob)) == StageToolsMixerTrackView::kMuted;
      shapesmuteviews_[size_t(f)]->setAlpha(muted ? 1 : 0);
    }
  });
}

// ---- user kits ----------------------------------------------------------------

void StageToolsKitsView::createnewkit(int family) {
  if (spaceneeded()) return;
  // A family outside 0 to 3 falls back to kit 0; otherwise the import begins from the files of the
  // family's current kit.
  const int current = family >= 0 && family < 4 ? KitSetChoice::kitindex(family) : 0;
  // The -1 stands for a kit that does not exist yet, where editkit passes the kit's own index for
  // both numbers.
  handover(-1, family, current);
}

void StageToolsKitsView::editkit(int family, int index) {
  if (spaceneeded()) return;
  handover(index, family, index);
}

void StageToolsKitsView::handover(int importkitindex, int family, int filesfrom) {
  // Fades without hide(), so neither the sets popup is called up nor the import background hidden.
  // editmodesetindex_ stays as it is, so the same set edit can go on afterwards.
  fadeout(kFadeIn);
  auto kitimport =
      std::make_shared<KitImport>(importkitindex, family, UIController::instance().currentstage());
  // The order matters: this post carries the KitImport, while the two after it carry no import and
  // build on it. The last names the kit whose files to begin with.
  post(AppNotifications::kPopupImportDisplay, Value(Value::ObjectRef(std::move(kitimport))));
  post(AppNotifications::kPopupImportTrackReset);
  post(AppNotifications::kPopupImportFilesInit, Value(filesfrom));
}

void StageToolsKitsView::deletekit(int family, int index) {
  // The answer acts on the kit the row showed, found again by its ref: the
  // strips may have been rebuilt while the alert was up.
  const std::string ref = MKitManager::instance().getkitsrefatindex(index);
  auto alert = std::make_shared<AlertView>(
      Strings::localized("Common - Delete confirm"), "", Strings::localized("Common - No"),
      std::vector<std::string>{Strings::localized("Common - Yes")}, [ref, family](AlertView&, int button) {
        // Button 0 is No and button 1 is Yes. The answer holds no pointer to the popup; the strips
        // are rebuilt through the update notification, and then only if a kit was removed.
        if (button != 1) return;
        if (UserKitRemoval::remove(ref, family)) post(AppNotifications::kStagetoolskitsUpdate);
      });
  alert->setDestructiveButtonIndex(1);
  alert->show();
}

// ---- SAVE ---------------------------------------------------------------------

void StageToolsKitsView::navplay() {
  tarvo::NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupPlaypause);
}

void StageToolsKitsView::savecurrentset() {
  const int editing = editmodesetindex_;
  // No set is being edited, so the name comes first and submitset does the saving and closing.
  if (editing == -1) {
    asksetname();
    return;
  }
  // A set that no longer has a record is not written; the popup just closes.
  if (UserKitSetRecord::position(editing) >= 0) {
    UserKitSetRecord::update(editing);
    post(AppNotifications::kStagetoolsetsUpdateset, Value(true));
    post(names::kStagetoolsCommandSetsUpdate);
    post(names::kStagetoolsCommandSetsselect);
  }
  hide();
}

void StageToolsKitsView::asksetname() {
  std::weak_ptr<View> weak = weak_from_this();
  auto alert = std::make_shared<AlertView>(
      Strings::localized("Userkit - Set name"), "", Strings::localized("Common - Cancel"),
      std::vector<std::string>{Strings::localized("Common - Submit")}, [weak](AlertView& a, int button) {
        if (button != 1) return;
        // Without a text field the name counts as empty, which submitset answers by asking again.
        const std::string typed = a.textField() ? a.textField()->text() : "";
        if (auto self = std::static_pointer_cast<StageToolsKitsView>(weak.lock())) self->submitset(typed);
      });
  alert->setTextInput(true);
  alert->show();
}

void StageToolsKitsView::submitset(const std::string& typed) {
  // A set needs a name that shows: refused, the name is asked again.
  if (UserKitSetRecord::cleanname(typed).empty()) {
    // The two alerts take turns, asksetname and this one, until a usable name is given or the name
    // alert is cancelled.
    std::weak_ptr<View> weak = weak_from_this();
    std::make_shared<AlertView>(Strings::localized("Userkit - Name missing"),
                                Strings::localized("Userkit - Set name need"), "",
                                std::vector<std::string>{Strings::localized("Common - Ok")},
                                [weak](AlertView&, int) {
                                  if (auto self = std::static_pointer_cast<StageToolsKitsView>(weak.lock()))
                                    self->asksetname();
                                })
        ->show();
    return;
  }
  // The typed text is handed on as it is; cleanname served above just as a test.
  UserKitSetRecord::create(typed);
  MKitManager& kits = MKitManager::instance();
  // The new set is the last one, so the count must be read after create: with 12 sets before, it
  // is now 13 and the new index is 12.
  kits.setSetkitindex(kits.getsetscount() - 1);
  post(AppNotifications::kStagetoolsetsUpdateset, Value(true));
  post(names::kStagetoolsCommandSetsUpdate);
  post(names::kStagetoolsCommandSetsselect);
  if (MStage* stage = UIController::instance().currentstage()) stage->updatebackground();
  // The song keeps its kit set's index.
  MSongManager::instance().saveneeded();
  // Comes last, so the sets popup is called up after the new set is selected and announced.
  hide();
}
