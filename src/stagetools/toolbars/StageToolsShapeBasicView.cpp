/*
 * Lays out one row of controls for the selected object and turns their presses into model edits.
 * All controls are built once at fixed places; show() then asks BasicToolbarRules which of them
 * the object's kind needs, hides the rest and refreshes those that remain. Button presses come
 * back as notifications, whose handlers look up the selection again, edit it, update the button
 * and mark the song for saving. Another notification refreshes the row when the shown object
 * changes elsewhere. The selection is not cached, so each handler copes with there being none.
 */
#include "stagetools/toolbars/StageToolsShapeBasicView.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/song/MSongManager.h"
#include "stage/song/MUndoManager.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/toolbars/BasicShapeEdits.h"
#include "stagetools/toolbars/BasicToolbarRules.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"

using namespace tarvo;
namespace look = ControlsLook;
namespace names = StageToolsNotifications;

namespace {

constexpr const char* kRecOff = "autopath_rec_off";
constexpr const char* kRecOn = "autopath_rec_on";
constexpr const char* kPlay = "play";
constexpr const char* kPause = "pause";
constexpr Color kStaticOff = look::rgb(97, 101, 99);
constexpr double kPictogramSize = 40;

void post(const char* name) {
  NotificationCenter::defaultCenter().post(name, Value());
}

bool phone() {
  return UIController::instance().plateform == 1;
}

double ratio() {
  return UIController::instance().uiratio;
}

Font medium(double size) {
  return Font(look::fontMedium, size);
}

// The plain background's width (a line's row, a switcher's threshold bar),
// the LFO rate bar's, and where a shown static button sits.
double linewidth() {
  // Reaches from 100r to the close button. On the tablet at r = 1 that is 100 to 550; on a phone
  // at r = 0.74 it is 74 to 369, the close button standing at 498r, about 368.5.
  return phone() ? 406 - 150 * ratio() : 450;
}
double lforatewidth() {
  return phone() ? 258 - 109 * ratio() : 291;
}
double staticx() {
  // Leaves a slot 109r wide before the close button: 441 to 550 on the tablet at r = 1, and 288.34
  // to 369 on a phone at r = 0.74.
  return phone() ? 369 - 109 * ratio() : 441;
}

}  // namespace

StageToolsShapeBasicView::StageToolsShapeBasicView() {
  setFrame(Rect{0, 0, ShapeToolbarLayout::width(), 50 * ratio()});
  // The controls come before the observers, because the handlers use the control pointers without
  // checking them for null.
  buildcontrols();
  observe();
}

StageToolsShapeBasicView::~StageToolsShapeBasicView() {
  // The controls are shared pointers that others may also hold, so each is taken out of the view
  // explicitly; null ones are skipped.
  for (View* v : std::initializer_list<View*>{
           autopathrecbutton_.get(), autopathplaybutton_.get(), sizesliderbar_.get(), shapetypebutton_.get(),
           staticbutton_.get(), angvelsliderbar_.get(), timescalesliderbar_.get(),
           lfofrequencysliderbar_.get(), switcherthresholdsliderbar_.get(), lfoparambutton_.get(),
           eraserbutton_.get(), linebgview_.get()})
    if (v) v->removeFromSuperview();
}

void StageToolsShapeBasicView::buildcontrols() {
  const double r = ratio(), h = 50 * r;
  const std::string& language = UIController::instance().language;
  auto button = [&](const Rect& frame, const char* role, const std::string& title, const char* image,
                    const Color& color, const Color& highcolor) {
    auto b = std::make_shared<MButton>(frame, role, title, image, color, highcolor);
    addSubview(b);
    return b;
  };
  // Bars start hidden, and show() reveals those that belong to the selected kind.
  auto bar = [&](const Rect& frame, int role) {
    auto b = std::make_shared<SliderBar>(frame);
    b->updateWithRole(role);
    b->setHidden(true);
    addSubview(b);
    return b;
  };

  linebgview_ = std::make_shared<View>(Rect{100 * r, 0, linewidth(), h});
  linebgview_->setBackgroundColor(look::nearblack);
  // A button without an action, so that touches on the background go nowhere.
  linebgview_->addSubview(std::make_shared<View>(linebgview_->bounds()));
  linebgview_->setHidden(true);
  addSubview(linebgview_);

  autopathrecbutton_ =
      button({0, 0, h, h}, names::kRoleBasicRec, "", kRecOff, look::nearblack, look::darkhigh);
  autopathplaybutton_ =
      button({h, 0, h, h}, names::kRoleBasicPlay, "", kPlay, look::nearblack, look::darkhigh);
  autopathplaybutton_->addgap({r, 0});
  // Stays disabled until there is a motion path: show() decides from the object's points, and
  // starting a recording enables it.
  autopathplaybutton_->setDisabled(true);

  // Only a first size bar: show() replaces it with one of the right width for the kind. It must
  // exist from the start, since show() and basicshapeupdate() use the pointer unchecked.
  sizesliderbar_ = bar({100 * r, 0, 241 * r, h}, SliderBar::Size);
  sizesliderbar_->setHidden(false);

  // Starts where a ball's size bar ends and is 50r wide, so its right edge meets staticx(): 391 +
  // 50 = 441 on the tablet at r = 1.
  shapetypebutton_ = button({phone() ? 332 - 109 * r : 391, 0, h, h}, names::kRoleBasicShapetype, "",
                            "shapespicto_circle", look::darkhigh, look::slatedark);
  // The pictograms are drawn for the palette's larger buttons: fitted to this one.
  if (ImageView* pictogram = shapetypebutton_->getimgview()) {
    pictogram->setFrame({0, 0, kPictogramSize * r, kPictogramSize * r});
    pictogram->setCenter({h / 2, h / 2});
  }
  shapetypebutton_->addgap({0, -2 * r});

  staticbutton_ = button({391 * r, 0, 109 * r, h}, names::kRoleBasicStatic,
                         Strings::localized("Object - Static"), "", look::darkhigh, look::slatedark);
  staticbutton_->updatefont(medium(21 * r));
  staticbutton_->updatealignment(TextAlignment::Center);

  // Continues the size bar of a cross or wheel up to the close button. On the tablet at r = 1 the
  // size bar ends at 100 + 241 = 341, and 341 + 209 = 550. On a phone at r = 0.74 it ends at 74 +
  // 147 = 221, and 221 + 148 = 369.
  angvelsliderbar_ = bar(phone() ? Rect{221, 0, 148, h} : Rect{341, 0, 209, h}, SliderBar::Velocity);
  if (language == "de") angvelsliderbar_->updatefont(medium(22 * r));

  // The same formula as the phone width of a scale's size bar in BasicToolbarRules::row(), so
  // change both together. The two bars split the space before the static button evenly: at r =
  // 0.74 each is 107.17 wide, from 74 to 181.17 and on to 288.34.
  const double w = (295 - 109 * r) / 2;
  timescalesliderbar_ = bar(phone() ? Rect{w + 74, 0, w, h} : Rect{270, 0, 171, h}, SliderBar::ScaleTime);
  if (language == "de")
    timescalesliderbar_->updatefont(medium(14 * r));
  else if (language == "it")
    timescalesliderbar_->updatefont(medium(24 * r));
  else if (language == "es" || language == "ja")
    timescalesliderbar_->updatefont(medium(20 * r));
  else if (phone())
    timescalesliderbar_->updatefont(medium(24 * r));

  lfofrequencysliderbar_ = bar({100 * r, 0, lforatewidth(), h}, SliderBar::LfoRate);
  // Takes the frame of the line background, which therefore has to be built earlier.
  switcherthresholdsliderbar_ = bar(linebgview_->frame(), SliderBar::Threshold);

  // Shares the static button's slot. No row shows both: only the LFO row has this button, and that
  // row has no static toggle.
  lfoparambutton_ = button({staticx(), 0, 109 * r, h}, names::kRoleBasicLfoparam,
                           Strings::localized("Settings - Speed"), "", look::darkhigh, look::slatedark);
  lfoparambutton_->updatefont(medium(24 * r));

  eraserbutton_ = button({(phone() ? 498 : 550) * r, 0, h, h}, names::kRoleBasicRubber, "", "close",
                         look::wine, look::winehigh);
}

void StageToolsShapeBasicView::observe() {
  NotificationCenter& nc = NotificationCenter::defaultCenter();
  // Wraps a handler that needs nothing from the notification. The handlers capture `this`, and
  // their tokens are kept in observers_ for the life of the view.
  auto on = [&](const char* name, std::function<void()> fn) {
    observers_.push_back(nc.addObserver(name, [fn = std::move(fn)](const Notification&) { fn(); }));
  };
  on(names::kMbuttonTouchupBasicRec, [this] { autopath_rec(); });
  on(names::kMbuttonTouchupBasicPlay, [this] { autopath_play(); });
  on(names::kMbuttonTouchupBasicShapetype, [this] { basicshapeshapetype(); });
  on(names::kMbuttonTouchupBasicStatic, [this] { basicshapestatic(); });
  on(names::kMbuttonTouchupBasicLfoparam, [this] { basicshapelfoparam(); });
  on(names::kMbuttonTouchupBasicRubber, [this] { remove(); });
  // The one observer that reads its notification: it passes on the object that changed, so that
  // basicshapeupdate() can ignore objects other than the selected one.
  observers_.push_back(nc.addObserver(
      StageNotifications::kStagetoolsBasicshapeUpdate,
      [this](const Notification& n) { basicshapeupdate(n.object.asObjectOf<MObject>().get()); }));
}

// Returns a shared pointer, so the object stays alive through a handler even if the edit changes
// the selection. Null without a stage or a selection; a non-null result therefore also proves that
// the stage exists, which the edit handlers rely on when they dereference it.
std::shared_ptr<MObject> StageToolsShapeBasicView::selected() const {
  const auto& stage = UIController::instance().stage;
  return stage ? stage->getselectionobject() : nullptr;
}

void StageToolsShapeBasicView::edited() {
  MSongManager::instance().saveneeded();
}

// ---- show and hide -------------------------------------------------------------

void StageToolsShapeBasicView::show() {
  const auto o = selected();
  // Without a selection nothing changes, neither the row nor currentshapetoolbar.
  if (!o) return;
  UIController& ui = UIController::instance();
  const double r = ratio(), h = 50 * r;
  const int code = o->shape_type;
  const BasicToolbarRules::Row row = BasicToolbarRules::row(code, phone(), r);

  linebgview_->setHidden(!row.linebg);
  lfoparambutton_->setHidden(!row.lfoparam);
  lfofrequencysliderbar_->setHidden(!row.lforate);
  switcherthresholdsliderbar_->setHidden(!row.threshold);
  angvelsliderbar_->setHidden(!row.angvel);
  timescalesliderbar_->setHidden(!row.timescale);
  shapetypebutton_->setHidden(!row.shapetype);
  staticbutton_->setHidden(!row.statictoggle);
  // The size bar's width differs between kinds, so a new bar is built for each show; a width of 0
  // means the kind has none.
  if (row.sizewidth > 0)
    rebuildsizebar(row.sizewidth, code);
  else
    sizesliderbar_->setHidden(true);
  if (row.statictoggle) {
    staticbutton_->setFrame({staticx(), 0, 109 * r, h});
    typebuttonupdate();
  }
  if (row.shapetype) shapetypebuttonupdate();
  if (row.lfoparam) lfoparambuttonupdate();
  // Only the bars this row reveals are read from the model. The size bar is left out because it is
  // handled on its own.
  for (SliderBar* b : {angvelsliderbar_.get(), timescalesliderbar_.get(), lfofrequencysliderbar_.get(),
                       switcherthresholdsliderbar_.get()})
    if (!b->isHidden()) b->update();
  ui.currentshapetoolbar = BasicToolbarRules::toolbarvalue(code);

  // rebuildsizebar() adds its new bar as the topmost subview, so the two motion-path buttons are
  // raised above it again.
  bringSubviewToFront(autopathrecbutton_.get());
  bringSubviewToFront(autopathplaybutton_.get());
  autopathbuttonsupdate(*o);
  if (!sizesliderbar_->isHidden()) sizesliderbar_->update();
  // The strip itself appears last, when every control already fits the object.
  StageToolsStrip::show();
}

void StageToolsShapeBasicView::hide() {
  // Clears the value show() recorded; toolbarvalue() gives no 0, so 0 can only mean that no
  // toolbar is up.
  UIController::instance().currentshapetoolbar = 0;
  StageToolsStrip::hide();
}

// Swaps in a new bar rather than resizing the old one. Any raw pointer to the previous bar is out
// of date afterwards, so read sizesliderbar_ again after a call.
void StageToolsShapeBasicView::rebuildsizebar(double width, int code) {
  const double r = ratio();
  sizesliderbar_->removeFromSuperview();
  sizesliderbar_ = std::make_shared<SliderBar>(Rect{100 * r, 0, width, 50 * r});
  sizesliderbar_->updateWithRole(SliderBar::Size);
  // A scale's size bar shares its space with the time bar, so its text needs a smaller font in
  // Italian and on phones.
  if (code == kindcode(ObjectKind::Scale)) {
    if (UIController::instance().language == "it")
      sizesliderbar_->updatefont(medium(20 * r));
    else if (phone())
      sizesliderbar_->updatefont(medium(24 * r));
  }
  addSubview(sizesliderbar_);
  sizesliderbar_->update();
}

// Derives both pictures from the object's state: 2 counts as playing only when there are points,
// and 1 lights the record button. State 2 with no points thus shows record off and a disabled play
// button.
void StageToolsShapeBasicView::autopathbuttonsupdate(const MObject& o) {
  const bool haspath = !o.autopath_points.empty();
  const bool playing = haspath && o.autopath_state == 2;
  autopathrecbutton_->updateimgwithfilepath(!playing && o.autopath_state == 1 ? kRecOn : kRecOff);
  autopathplaybutton_->updateimgwithfilepath(playing ? kPause : kPlay);
  autopathplaybutton_->setDisabled(!haspath);
}

// ---- model refreshes -----------------------------------------------------------

void StageToolsShapeBasicView::shapetypebuttonupdate() {
  const auto o = selected();
  if (!o) return;
  std::string name;
  // The kinds are tested in this order because an LFO shows its curve and a source the family it
  // emits; only the remaining objects are pictured by their own shape_type.
  if (const auto* lfo = dynamic_cast<const MObjectLfo*>(o.get()))
    name = BasicToolbarRules::lfopictogram(lfo->lfotype);
  else if (const auto* source = dynamic_cast<const MObjectSource*>(o.get()))
    name = BasicToolbarRules::ballpictogram(source->sourceshapetype());
  else
    name = BasicToolbarRules::ballpictogram(o->shape_type);
  // An empty name means no pictogram exists for the value, and the button keeps its last picture.
  if (!name.empty()) shapetypebutton_->updateimgwithfilepath(name);
}

void StageToolsShapeBasicView::typebuttonupdate() {
  const auto o = selected();
  if (!o) return;
  // Bright text marks type 1, the static state; any other type gets the dim grey.
  staticbutton_->getlabel()->setTextColor(o->type == 1 ? look::cream : kStaticOff);
}

void StageToolsShapeBasicView::lfoparambuttonupdate() {
  const auto lfo = std::dynamic_pointer_cast<MObjectLfo>(selected());
  if (!lfo) return;
  const std::string key = BasicToolbarRules::lfoparamtitlekey(lfo->lfoparam);
  if (!key.empty()) lfoparambutton_->updatetext(Strings::localized(key));
}

void StageToolsShapeBasicView::basicshapeupdate(const MObject* x) {
  const auto o = selected();
  // x is only compared by address and not dereferenced, so a null or a different object simply
  // ends here. A hidden toolbar is skipped too, since show() refreshes everything when it next
  // appears.
  if (!visible() || !o || o.get() != x) return;
  shapetypebuttonupdate();
  sizesliderbar_->update();
  typebuttonupdate();
  // These controls belong to certain kinds, so the kind is checked before they are refreshed.
  if (o->kind() == ObjectKind::Lfo) lfoparambuttonupdate();
  if (o->kind() == ObjectKind::Cross || o->kind() == ObjectKind::Wheel) angvelsliderbar_->update();
}

// ---- actions -------------------------------------------------------------------

void StageToolsShapeBasicView::autopath_rec() {
  const auto o = selected();
  if (!o) return;
  // The pictures are set directly instead of through autopathbuttonsupdate(), which would disable
  // play while the object has no points yet.
  autopathrecbutton_->updateimgwithfilepath(kRecOn);
  autopathplaybutton_->updateimgwithfilepath(kPlay);
  autopathplaybutton_->setDisabled(false);
  o->autopath_rec();
  edited();
}

void StageToolsShapeBasicView::autopath_play() {
  const auto o = selected();
  if (!o) return;
  // Read once before the object is told to start or stop, so the picture and the branch below
  // agree. A playing path gets the play picture and stops; any other state gets the pause picture
  // and starts.
  const bool playing = o->autopath_state == 2;
  autopathrecbutton_->updateimgwithfilepath(kRecOff);
  autopathplaybutton_->updateimgwithfilepath(playing ? kPlay : kPause);
  autopathplaybutton_->setDisabled(false);
  if (playing)
    o->autopath_stop();
  else
    o->autopath_play();
  edited();
}

// The snapshot has to be taken before the edit, or undo would bring back the edited object. With
// no selection none is taken, and callers return on null.
std::shared_ptr<MObject> StageToolsShapeBasicView::selectedwithundo() const {
  auto o = selected();
  if (o) UIController::instance().stage->undomanager().addundo();
  return o;
}

void StageToolsShapeBasicView::basicshapeshapetype() {
  const auto o = selectedwithundo();
  if (!o) return;
  BasicShapeEdits::nextshapetype(*UIController::instance().stage, *o);
  // Posted after the edit, so observers find the new shape on the object and the new placing tool
  // on the stage.
  post(StageNotifications::kStagetoolsShapesUpdate);
  post(names::kStagetoolsShapesReset);
  shapetypebuttonupdate();
  AppServices::checktoolsaction(StageToolsActions::kShapeTypeChanged);
  edited();
}

void StageToolsShapeBasicView::basicshapestatic() {
  const auto o = selectedwithundo();
  if (!o) return;
  BasicShapeEdits::togglestatic(*UIController::instance().stage, *o);
  typebuttonupdate();
  post(names::kStagetoolsShapeUpdate);
  AppServices::checktoolsaction(StageToolsActions::kStaticToggled);
  edited();
}

void StageToolsShapeBasicView::basicshapelfoparam() {
  // The type is checked before selectedwithundo(), so a selection that is not an LFO leaves no
  // empty undo step. The check also makes the static cast on the next line valid.
  if (!std::dynamic_pointer_cast<MObjectLfo>(selected())) return;
  const auto lfo = std::static_pointer_cast<MObjectLfo>(selectedwithundo());
  // False means the target offers no other parameter, so the title already fits.
  if (BasicShapeEdits::nextlfoparam(*lfo)) lfoparambuttonupdate();
  edited();
}

// Deletes nothing, whatever its name says: the close button only posts a request, and the object
// stays as it is.
void StageToolsShapeBasicView::remove() {
  post(names::kStagetoolsCommandDisplay);
}
