// Press handling of the push button: highlight and touch-down at the start;
// on moves, the drag handover (leaving through the left edge within the
// button's height) and the flick test (more than 50 whole points up or down
// within 0.3 s, once per press, even while disabled); at the end, long tap
// (only when released inside the button), or plain tap unless a flick or a
// handover happened. A plain tap released anywhere counts.
#include "app/controls/MButton.h"

#include <algorithm>
#include <cmath>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"

using namespace tarvo;

namespace {
// A slash decides the kind of source: "icon.png" is looked up as a named image, "pics/icon.png" is
// opened as a file. An empty path gives a null image.
ImageRef loadPicture(const std::string& path) {
  if (path.empty()) return nullptr;
  if (path.find('/') == std::string::npos) return Image::named(path);
  return Image::fromFile(path);
}
}  // namespace

// Title and picture are both optional, and their presence picks the layout: picture left of the
// title, title alone centred, or picture alone centred. A missing part leaves imgview_ or label_
// null, which is why the setters below test them. The highlight view is added first so that the
// picture and title draw over it.
MButton::MButton(const Rect& frame, const std::string& role, const std::string& title,
                 const std::string& imagefilepath, const Color& color, const Color& highcolor)
    : View(frame), role_(role) {
  const double u = UIController::instance().uiratio;
  const double h = frame.size.height;
  setBackgroundColor(color);
  highlightview_ = std::make_shared<View>(Rect{0, 0, frame.size.width, h});
  highlightview_->setAlpha(0);
  highlightview_->setBackgroundColor(highcolor);
  highlightview_->setUserInteractionEnabled(false);
  addSubview(highlightview_);

  const bool homeNew = role == AppNotifications::kRoleHomeNew;
  if (!title.empty() && !imagefilepath.empty()) {
    imgview_ = std::make_shared<ImageView>(Rect{});
    imgview_->setImage(loadPicture(imagefilepath));
    Size s = imgview_->sizeThatFits();
    // The fitted size is scaled by the interface ratio: 20 by 10 with a ratio of 1.5 becomes 30 by
    // 15. The centre is set afterwards because the new frame puts the picture at the origin.
    imgview_->setFrame({0, 0, s.width * u, s.height * u});
    imgview_->setCenter(homeNew ? Point{30 * u, h / 2 - 1} : Point{40 * u, h / 2});
    imgview_->setAlpha(0.8);
    label_ = std::make_shared<Label>(homeNew ? Rect{50 * u, -1, 120 * u, h} : Rect{60 * u, -2, 80 * u, h});
    label_->setTextAlignment(TextAlignment::Left);
  } else if (!title.empty()) {
    label_ = std::make_shared<Label>(
        Rect{0, role == AppNotifications::kRoleHomeHelp ? -1.0 : -2.0, frame.size.width, h});
    label_->setTextAlignment(TextAlignment::Center);
  } else if (!imagefilepath.empty()) {
    imgview_ = std::make_shared<ImageView>(Rect{});
    imgview_->setImage(loadPicture(imagefilepath));
    Size s = imgview_->sizeThatFits();
    imgview_->setFrame({0, 0, s.width * u, s.height * u});
    imgview_->setCenter({frame.size.width / 2, h / 2});
  }
  if (imgview_) addSubview(imgview_);
  if (label_) {
    label_->setText(title);
    label_->setAdjustsFontSizeToFitWidth(true);
    label_->setBackgroundColor(Color::clear());
    label_->setTextColor(ControlsLook::cream);
    label_->setFont(Font(ControlsLook::fontMedium, 30 * u));
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
  }
  // The lambda holds a plain pointer to this button, so the action must be cleared before the
  // button goes; the destructor does that.
  gesture_ = std::make_shared<MButtonGesture>([this](GestureRecognizer& g) { tap(g); });
  addGestureRecognizer(gesture_);
}

MButton::~MButton() {
  // The window may still hold the recogniser while a touch is active.
  gesture_->setAction({});
}

// The name is plain concatenation: "MBUTTON_TOUCHUP_" with the role "HOME_NEW" gives the text of
// kMbuttonTouchupHomeNew. A changed role therefore has to be changed in the observed names too.
void MButton::post(const std::string& prefix, Value object) const {
  NotificationCenter::defaultCenter().post(prefix + role_, std::move(object));
}

void MButton::touchdown() {
  post(AppNotifications::kMbuttonTouchdownPrefix, tag());
}
void MButton::touchup() {
  post(AppNotifications::kMbuttonTouchupPrefix, tag());
}
void MButton::longtouchup() {
  post(AppNotifications::kMbuttonLongtouchupPrefix, tag());
}

void MButton::tap(GestureRecognizer& g) {
  using S = GestureRecognizer::State;
  // The start time and the current time come from this same clock, so their difference is a valid
  // press length.
  const double now = Animator::shared().now();
  const Point p = g.locationInView(this);
  auto keep = shared_from_this();  // an observer may take the button out of the tree
  switch (g.state()) {
    case S::Began:
      taptime_ = now;
      tapinitpos_ = p;
      hasscrolled_ = false;
      if (!disabled_) {
        if (dohighlight_) highlightview_->setAlpha(1);
        touchdown();
      }
      break;
    case S::Changed: {
      // The handover needs a non-negative tag, an enabled tool and a finger beyond the left edge
      // but still within the height. It is refused after a flick, and the two transfer flags stop
      // it from happening twice in one press.
      if (!gesture_->transfertouches_start && !gesture_->transfertouches_started && !disabled_ &&
          createobject_ && tag() >= 0 && !hasscrolled_ && AppServices::toolsactionenabled(tag()) && p.x < 0 &&
          p.y > 0 && p.y < bounds().size.height) {
        // The shape type is reset before touchup() posts, so the reset comes ahead of whatever
        // observers do with the press.
        if (tag() == 20) {
          if (StageServices* stage = AppServices::stage()) stage->setPhysic_shape_type(-1);
        }
        touchup();
        // Besides blocking a second handover, this flag keeps the release from posting the same
        // touch-up again.
        gesture_->transfertouches_start = true;
      }
      if (shouldscroll_ && !gesture_->transfertouches_started) {
        // Start minus current position: moving from y 80 to y 20 gives 60, and the opposite move
        // gives -60. The signed value is posted, so observers can tell the direction.
        float travel = float(tapinitpos_.y - p.y);
        float elapsed = float(now - taptime_);
        // Dropping the fraction makes the limit count whole points: 50.9 becomes 50 and is not yet
        // a flick, 51 is.
        int whole = int(std::trunc(travel));
        if (std::abs(whole) > kFlickTravel && !hasscrolled_ && elapsed < kFlickTime) {
          hasscrolled_ = true;
          post(AppNotifications::kMbuttonTouchscrollPrefix, travel);
        }
      }
      break;
    }
    case S::Ended:
      if (!disabled_) {
        // Tested before the plain tap, so a press held beyond kLongTap on a long-tap button never
        // ends as a plain tap, even when released outside.
        if (dolongtap_ && float(now - taptime_) > kLongTap) {
          // A long press released outside the button is given up: nothing is posted.
          highlightview_->setAlpha(0);
          if (pointInside(p)) longtouchup();
        } else if (!hasscrolled_ && !gesture_->transfertouches_start && !gesture_->transfertouches_started) {
          // The highlight is cleared before posting, so an observer that answers by selecting this
          // button keeps the highlight that setSelected() turns on.
          if (!selected_) highlightview_->setAlpha(0);
          touchup();
        }
      }
      // Began does not reset these flags, so they must be cleared at the end of a press or the
      // next one could neither hand over nor tap.
      gesture_->transfertouches_start = gesture_->transfertouches_started = false;
      break;
    case S::Cancelled:
    case S::Failed:
      // A cancelled press leaves no highlight behind (unless selected).
      if (!selected_) highlightview_->setAlpha(0);
      gesture_->transfertouches_start = gesture_->transfertouches_started = false;
      break;
    default: break;
  }
}

void MButton::setLabelAdjustsFontSize(bool on) {
  if (label_) label_->setAdjustsFontSizeToFitWidth(on);
}

// Gives a row of buttons one common title size, the smallest that any of them needs: sizes of 30,
// 24 and 27 make all three 24. Every button passed must have a title, since the label is used
// without a test. The margin is taken off the current frame, so a second call narrows the titles
// again.
void MButton::fittitles(std::initializer_list<MButton*> buttons, double margin) {
  double fitted = 0;
  for (MButton* b : buttons) {
    // Shrinking has to be on before measuring, so that effectiveFontSize() reports the size that
    // fits the narrowed frame.
    b->setLabelAdjustsFontSize(true);
    Label* title = b->getlabel();
    title->setFrame(title->frame().insetBy(margin, 0));
    const double size = title->effectiveFontSize();
    // Zero means that nothing has been measured yet, so the first title's size is taken as it is.
    fitted = fitted > 0 ? std::min(fitted, size) : size;
  }
  // A second pass is needed because the smallest size is known only after the last title; each
  // font keeps its own face.
  for (MButton* b : buttons) b->updatefont(b->getlabel()->font().withSize(fitted));
}

void MButton::updateimg(ImageRef img) {
  if (imgview_) imgview_->setImage(std::move(img));
}

void MButton::updateimgwithfilepath(const std::string& path) {
  if (imgview_) imgview_->setImage(loadPicture(path));
}

// Wrapping between characters lets a narrow label stack its letters in a column, up to 20 lines.
void MButton::setverticaltext() {
  if (!label_) return;
  label_->setNumberOfLines(20);
  label_->setLineBreakMode(LineBreakMode::CharWrap);
}

// Without a colour the title keeps the one it has.
void MButton::updatetext(const std::string& text, std::optional<Color> color) {
  if (!label_) return;
  label_->setText(text);
  if (color) label_->setTextColor(*color);
}

void MButton::updatefont(const Font& font) {
  if (label_) label_->setFont(font);
}

void MButton::updatealignment(TextAlignment a) {
  if (label_) label_->setTextAlignment(a);
}

void MButton::updateimgalpha(double a) {
  if (imgview_) imgview_->setAlpha(a);
}

// Selection and presses share one highlight view; tap() checks selected_ before clearing it after
// a plain tap or a cancelled press.
void MButton::setSelected(bool s) {
  selected_ = s;
  highlightview_->setAlpha(s ? 1 : 0);
}

// Gaps are added to the current centres, so they build up: two calls with (5, 0) move the contents
// by 10.
void MButton::addgap(Point gap) {
  addimgviewgap(gap);
  addlabelgap(gap);
}

void MButton::addimgviewgap(Point gap) {
  if (imgview_) imgview_->setCenter(imgview_->center() + gap);
}

void MButton::addlabelgap(Point gap) {
  if (label_) label_->setCenter(label_->center() + gap);
}

void MButton::updatecolor(const Color& color, const Color& highcolor) {
  setBackgroundColor(color);
  highlightview_->setBackgroundColor(highcolor);
}

// With updatealpha false only the touch behaviour changes and the look stays. When there is both a
// picture and a title, the picture alone is faded.
void MButton::setDisabled(bool d, bool updatealpha) {
  disabled_ = d;
  if (!updatealpha) return;
  if (imgview_)
    imgview_->setAlpha(d ? 0.3 : 1.0);
  else if (label_)
    label_->setAlpha(d ? 0.3 : 1.0);
}

// Forces the picture into a centred square, replacing its earlier size and any gap already added,
// so gaps belong after this call.
void MButton::fitimg(double side) {
  if (!imgview_) return;
  imgview_->setFrame({0, 0, side, side});
  imgview_->setCenter({bounds().midX(), bounds().midY()});
}
