/*
 * Builds the column of shape buttons and turns their notifications into changes of the current
 * stage. A tap arrives with the button's tag, shapestype writes the tool to the stage, and
 * shapestypeupdatebuttons reads the stage back to set the selected states, so the buttons hold no
 * choice of their own. Handlers for taps first ask whether the action is enabled and report it
 * once done. The scroll offset is the one record of the page shown, from which MORE and swipes
 * work out where to go.
 */
#include "stagetools/palette/StageToolsShapesView.h"

#include <cmath>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "stage/StageNotifications.h"
#include "stage/objects/ObjectKind.h"
#include "stage/song/MUndoManager.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/palette/ShapesPaletteLayout.h"
#include "stagetools/services/StageToolsServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"

using namespace tarvo;
namespace Layout = ShapesPaletteLayout;

namespace {

constexpr int kLine = kindcode(ObjectKind::Line);
constexpr int kSource = kindcode(ObjectKind::Source);
constexpr int kFxPad = kindcode(ObjectKind::FxPad);

// The tag is both what a tap sends to shapestype and what is compared with the stage's tool; the
// picture is the image name shown at first.
struct ShapeButton {
  int tag;
  const char* picture;
};

// The column, top to bottom. Positions 1 to 4 are the balls (the skin swaps
// their pictures).
constexpr ShapeButton kColumn[] = {
    {kLine, "shapesline"},
    {kindcode(ObjectKind::Circle), "shapespicto_circle"},
    {kindcode(ObjectKind::Square), "shapespicto_square"},
    {kindcode(ObjectKind::Triangle), "shapespicto_triangle"},
    {kindcode(ObjectKind::Rectangle), "shapespicto_rectangle"},
    {kSource, "shapespicto_repeater_circle"},
    {kindcode(ObjectKind::BlackHole), "shapespicto_blackhole"},
    {kindcode(ObjectKind::Planet), "shapespicto_planet"},
    {kindcode(ObjectKind::Bumper), "shapespicto_bumper"},
    {kindcode(ObjectKind::Cross), "shapespicto_cross"},
    {kindcode(ObjectKind::Scale), "shapespicto_scale"},
    {kindcode(ObjectKind::Lfo), "shapespicto_lfo_saw"},
    {kFxPad, "shapespicto_fx1"},
    {StageToolsActions::kShapesFxPad2, "shapespicto_fx2"},
};
constexpr size_t kFirstBall = 1;

// Indexed by family number; the names complete the picture names of the balls and of the source.
constexpr const char* kFamilies[] = {"circle", "square", "triangle", "rectangle"};

bool isshapefamily(int f) {
  return f >= 0 && f < 4;
}

}  // namespace

// The shadow is added first so that it lies behind the column. The buttons are built before the
// observers are registered, because the handlers use them without a null check.
StageToolsShapesView::StageToolsShapesView() : StageToolsStrip(Rect{{0, 0}, Layout::size()}) {
  setCenter(Layout::center());
  shadowimgview_ = std::make_shared<ImageView>(Layout::shadowframe());
  shadowimgview_->setImage(Image::named("shapes_bg"));
  addSubview(shadowimgview_);
  // The column moves only by MORE and by swipes on its buttons, never by dragging.
  shapesscrollview_ = std::make_shared<ScrollView>(Layout::scrollframe());
  shapesscrollview_->setScrollEnabled(false);
  shapesscrollview_->setContentSize(Layout::contentsize());
  addSubview(shapesscrollview_);
  shapescontentview_ = std::make_shared<View>(Rect{{0, 0}, Layout::contentsize()});
  shapesscrollview_->addSubview(shapescontentview_);
  buildbuttons();
  registerobservers();
}

// The handlers capture `this`, so their tokens are dropped before the buttons are taken down.
StageToolsShapesView::~StageToolsShapesView() {
  observers_.clear();
  eraserbutton_->removeFromSuperview();
  morebutton_->removeFromSuperview();
}

void StageToolsShapesView::buildbuttons() {
  namespace N = StageToolsNotifications;
  using namespace ControlsLook;
  const double side = Layout::button();
  const bool phone = UIController::instance().plateform == 1;

  // The eraser rests dark like the tools and is lit only while erasing, so
  // that one tool at a time stands out.
  eraserbutton_ =
      std::make_shared<MButton>(Rect{0, 0, side, side}, N::kRoleShapesRubber, "", "rubber", nearblack, wine);
  eraserbutton_->addgap({0, -1});
  // The map is keyed by the button's address, which stays valid because the view holds the buttons
  // as long as it lives.
  pictograms_[eraserbutton_.get()] = "rubber";
  addSubview(eraserbutton_);

  // Fourteen buttons of 50 points fill 700 points, the whole content on the tablet; the phone's
  // content has one more row, which MORE takes.
  for (size_t i = 0; i < std::size(kColumn); ++i) {
    auto b = std::make_shared<MButton>(Rect{0, side * double(i), side, side}, N::kRoleShapes, "",
                                       kColumn[i].picture, nearblack, slatedark);
    b->setTag(kColumn[i].tag);
    // The pictograms are drawn for larger views: fit them in the button.
    b->fitimg(Layout::kPictogram * UIController::instance().uiratio);
    pictograms_[b.get()] = kColumn[i].picture;
    shapescontentview_->addSubview(b);
    shapesbuttons_.push_back(b);
  }

  // The phone's MORE is reached on the last page, so its arrow starts by pointing back up. It goes
  // into the content there and scrolls with the shapes, while on the tablet it stays fixed below
  // them.
  const char* arrow = phone ? "arrow_up" : "arrow_down";
  morebutton_ =
      std::make_shared<MButton>(Layout::moreframe(), N::kRoleShapesMore, "", arrow, nearblack, slatedark);
  morebutton_->setTag(-1);
  pictograms_[morebutton_.get()] = arrow;
  if (phone)
    shapescontentview_->addSubview(morebutton_);
  else
    addSubview(morebutton_);

  for (auto& b : shapesbuttons_) {
    if (b->tag() < 0) continue;
    b->setShouldscroll(true);
    b->setDohighlight(false);
    // The line is the one shape that does not create an object when its button is dragged out.
    b->setCreateobject(b->tag() != kLine);
  }
}

void StageToolsShapesView::registerobservers() {
  namespace N = StageToolsNotifications;
  auto& nc = NotificationCenter::defaultCenter();
  // Registers a handler and keeps its token in observers_, so that the destructor can drop them
  // all together.
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  on(N::kMbuttonTouchupShapes, [this](const Notification& n) { shapestype(int(n.object.asInt())); });
  on(N::kMbuttonTouchupShapesRubber, [this](const Notification&) { shapeseraser(); });
  on(N::kMbuttonTouchupShapesMore, [this](const Notification&) { shapesmore(); });
  on(N::kMbuttonTouchscrollShapes, [this](const Notification& n) { shapesscroll(n.object.asReal()); });
  on(StageNotifications::kStagetoolsShapesUpdate, [this](const Notification&) { shapestypeupdatebuttons(); });
  on(N::kStagetoolsShapesReset, [this](const Notification&) { shapestyperesetbuttons(); });
  on(N::kStagetoolsSkinupdate, [this](const Notification&) { skinupdate(); });
  on(AppNotifications::kTutorialToolsShowShape,
     [this](const Notification& n) { tutorial_show_shape(int(n.object.asInt(-1))); });
  on(AppNotifications::kTutorialToolsShowEraser, [this](const Notification&) { tutorial_show_eraser(); });
}

// Picture changes after construction go through here, so that the name in pictograms_ keeps
// matching what the button shows.
void StageToolsShapesView::setpictogram(MButton& button, const std::string& name) {
  button.updateimgwithfilepath(name);
  pictograms_[&button] = name;
}

std::string StageToolsShapesView::pictogram(const MButton& button) const {
  auto it = pictograms_.find(&button);
  return it == pictograms_.end() ? std::string() : it->second;
}

MButton* StageToolsShapesView::shapebutton(int tag) const {
  for (const auto& b : shapesbuttons_)
    if (b->tag() == tag) return b.get();
  return nullptr;
}

// The base class comes first because shapestypeupdatebuttons does nothing while the strip is not
// visible. The skin, the source's family and the tool may all have changed while the palette was
// hidden, so each is read from the stage again.
void StageToolsShapesView::show() {
  StageToolsStrip::show();
  skinupdate();
  // While the tutorial runs only the line button stands out; the tutorial
  // lights the others one by one.
  const bool tutorial = StageToolsServices::tutorial().active();
  for (auto& b : shapesbuttons_) {
    b->updateimgalpha(1);
    b->setAlpha(tutorial && b->tag() != kLine ? 0.3 : 1);
  }
  for (MButton* b : {eraserbutton_.get(), morebutton_.get()}) {
    b->setAlpha(tutorial ? 0.3 : 1);
    b->setDohighlight(!tutorial);
  }
  shapestyperesetbuttons();
  shapestypeupdatebuttons();
  // The column goes back to its first page, and the arrow loses its turn to match.
  shapesscrollview_->setContentOffset({0, 0}, true);
  if (ImageView* img = morebutton_->getimgview()) img->setTransform(AffineTransform::identity());
}

void StageToolsShapesView::hide() {
  StageToolsStrip::hide();
}

// Skin 0, or no stage, gives the plain pictures; other skins take the "bw_" ones. For i = 2 under
// skin 1, button 3 gets "bw_shapespicto_triangle".
void StageToolsShapesView::skinupdate() {
  const MStage* stage = UIController::instance().currentstage();
  const std::string prefix = stage && stage->currentskin != 0 ? "bw_" : "";
  for (size_t i = 0; i < 4; ++i)
    setpictogram(*shapesbuttons_[kFirstBall + i], prefix + "shapespicto_" + kFamilies[i]);
}

void StageToolsShapesView::shapestyperesetbuttons() {
  const MStage* stage = UIController::instance().currentstage();
  MButton* source = shapebutton(kSource);
  // A family outside 0..3 would index past kFamilies, so the picture is then left as it was.
  if (!stage || !source || !isshapefamily(stage->physic_source_shape_type)) return;
  setpictogram(*source, std::string("shapespicto_repeater_") + kFamilies[stage->physic_source_shape_type]);
}

void StageToolsShapesView::shapestypeupdatebuttons() {
  const MStage* stage = UIController::instance().currentstage();
  if (!visible() || !stage) return;
  eraserbutton_->setSelected(stage->eraser);
  // Erase mode outranks the tool: while it is on, no shape is lit, though the stage still
  // remembers its tool.
  for (auto& b : shapesbuttons_) b->setSelected(!stage->eraser && b->tag() == stage->physic_shape_type);
  if (stage->physic_shape_type == kSource) shapestyperesetbuttons();
  // The tool is stored as kFxPad for either pad, so the pass above lights the first pad alone.
  // This one corrects both from the effect slot; a slot other than 0 or 1 lights neither.
  if (stage->physic_shape_type == kFxPad && !stage->eraser) {
    // Both pads place the pad tool; the effect slot tells which one is chosen.
    for (auto& b : shapesbuttons_)
      b->setSelected((b->tag() == kFxPad && stage->fxcurrenteffectindex == 0) ||
                     (b->tag() == StageToolsActions::kShapesFxPad2 && stage->fxcurrenteffectindex == 1));
  }
}

// Changes the stage first, then the buttons, and reports the tap last, so whoever hears of it
// finds the new tool in place.
void StageToolsShapesView::shapestype(int tag) {
  if (!AppServices::toolsactionenabled(tag)) return;
  MStage* stage = UIController::instance().currentstage();
  if (!stage) return;
  // Choosing a shape ends erase mode, even when it is the tool already chosen.
  stage->eraser = false;
  // A drag-out of the source first clears the tool, so only a tap cycles the family.
  if (tag == kSource && stage->physic_shape_type == kSource) {
    // The modulo wraps the rectangle to the circle: (3 + 1) % 4 = 0. The first tap on the source
    // skips this branch and selects it with the family it had.
    if (isshapefamily(stage->physic_source_shape_type))
      stage->physic_source_shape_type = (stage->physic_source_shape_type + 1) % 4;
  } else {
    stage->physic_shape_type = tag;
    // The second pad's tag stands for no tool of its own, so it is replaced by the pad tool and
    // slot 1. The test below looks at `tag`, not at the stored tool, and so leaves that slot
    // alone.
    if (tag == StageToolsActions::kShapesFxPad2) {
      stage->physic_shape_type = kFxPad;
      stage->fxcurrenteffectindex = 1;
    }
    if (tag == kFxPad) stage->fxcurrenteffectindex = 0;
  }
  shapestypeupdatebuttons();
  AppServices::checktoolsaction(tag);
}

void StageToolsShapesView::shapeseraser() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kShapesEraser)) return;
  MStage* stage = UIController::instance().currentstage();
  if (!stage) return;
  MTouches* touches = stage->touchhandler();
  MStage::ObjectPtr held = stage->getselectionobject();
  // Both tests are needed: a selected object alone is not deleted, only one that a finger is
  // holding. The undo entry is taken while the object is still on the stage, so that undoing can
  // bring it back.
  if (held && touches && touches->mode == MTouches::kHolding) {
    // The finger lets go of the object before it goes; erase mode stays as it was.
    stage->undomanager().addundo();
    touches->resettouches();
    stage->removeobject(held);
    AppServices::saveneeded();
  } else {
    stage->eraser = !stage->eraser;
    shapestypeupdatebuttons();
  }
  AppServices::checktoolsaction(StageToolsActions::kShapesEraser);
}

void StageToolsShapesView::shapesmore() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kShapesMore)) return;
  ImageView* arrow = morebutton_->getimgview();
  // Read before the scrolling starts, since the arrow, the offset and the flag must all follow the
  // same decision. Any offset other than 0 leads back to the first page.
  const bool tofirstpage = shapesscrollview_->contentOffset().y != 0;
  Animator::shared().animate(AnimationOptions::easeOut(0.2), [&] {
    if (arrow)
      arrow->setTransform(tofirstpage ? AffineTransform::identity() : AffineTransform::rotation(M_PI));
  });
  shapesscrollview_->setContentOffset({0, tofirstpage ? 0 : Layout::kSecondPage}, true);
  UIController::instance().currentshapesmore = !tofirstpage;
}

void StageToolsShapesView::shapesscroll(double travel) {
  UIController& ui = UIController::instance();
  const bool phone = ui.plateform == 1;
  const double offset = shapesscrollview_->contentOffset().y;
  const double page = shapesscrollview_->bounds().size.height;
  const double content = shapescontentview_->frame().size.height;
  // Half a point of slack: the phone sizes are float multiples of the ratio.
  constexpr double kSlack = 0.5;
  // Moves on only while content remains below the page. On the tablet at ratio 1, offset 0 gives
  // 350 < 699.5 and moves; offset 350 gives 700 and stays.
  if (travel > 0 && offset + page < content - kSlack) {
    if (phone) {
      shapesscrollview_->setContentOffset({0, offset + page}, true);
      ui.currentshapesmore = true;
    } else {
      // shapesmore toggles, but the test above lets an upward swipe through only from the first
      // page, so it can't turn back here.
      shapesmore();
    }
  }
  // The mirror case: from offset 350 with a page of 350 the result is 0 and passes, while from 0
  // it is -350 and the swipe is ignored.
  if (travel < 0 && offset - page >= -kSlack) {
    if (phone) {
      shapesscrollview_->setContentOffset({0, offset - page}, true);
      ui.currentshapesmore = false;
    } else {
      shapesmore();
    }
  }
  // Reported even when the column was already at its end and did not move.
  AppServices::checktoolsaction(StageToolsActions::kShapesScrolled);
}

// Lights one button and leaves the others dimmed as show set them; an unknown code changes
// nothing.
void StageToolsShapesView::tutorial_show_shape(int code) {
  for (auto& b : shapesbuttons_)
    if (b->tag() == code) b->setAlpha(1);
}

void StageToolsShapesView::tutorial_show_eraser() {
  eraserbutton_->setAlpha(1);
}
