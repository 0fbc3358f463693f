// Image button: see Button.h.
#include "app/midi/Button.h"

#include <cmath>

#include "platform/ui/Image.h"

namespace {

// Turns the toolkit's touch events into tap messages and keeps three stacked title labels in step
// with the button's state. A press starts a repeating timer that watches for a long hold; the
// release then sends a double tap, a single tap or nothing, judged from what the timer and the
// last single tap left behind. Selection and mute decide which label shows, and mute also which
// pair of pictures is used. Titles exist only after addTitle, so the methods that adjust them skip
// labels that are not there.
const tarvo::Color kTitleMute{0.4453125, 0.4453125, 0.4453125, 1};
const tarvo::Color kTitleOff{0.8203125, 0.80859375, 0.79296875, 1};
const tarvo::Color kTitleOn{0.21484375, 0.21484375, 0.01953125, 1};

tarvo::RunLoop& loop() {
  return tarvo::RunLoop::main();
}

}  // namespace

Button::Button(const tarvo::Rect& frame) : tarvo::Button(frame), doubleTapTime_(loop().now()) {
  addTarget(tarvo::ControlEvent::TouchDown, [this](tarvo::Control&) { onTapDown(); });
  addTarget(tarvo::ControlEvent::TouchUpInside, [this](tarvo::Control&) { onTapUp(); });
  // A release outside or a cancelled touch sends nothing, but ends the long-press poll.
  addTarget(tarvo::ControlEvent::TouchUpOutside, [this](tarvo::Control&) { stopLongTapPoll(); });
  addTarget(tarvo::ControlEvent::TouchCancel, [this](tarvo::Control&) { stopLongTapPoll(); });
}

Button::Button(const tarvo::Rect& frame, std::vector<std::string> images) : Button(frame) {
  // The names must be stored first, because setImages reads them from the member.
  imageRefs_ = std::move(images);
  setImages(0, 1);
}

std::shared_ptr<Button> Button::withPoint(tarvo::Point p, std::vector<std::string> images) {
  // The size stays 0 x 0 when there are fewer than two names or picture 1 is not found; a width of
  // 44.5 becomes 44.
  tarvo::Size size{0, 0};
  if (images.size() > 1)
    if (tarvo::ImageRef img = tarvo::Image::named(images[1])) size = img->size();
  return std::make_shared<Button>(tarvo::Rect{p.x, p.y, std::trunc(size.width), std::trunc(size.height)},
                                  std::move(images));
}

// The timer's callback holds a bare pointer to this button, so it must not outlive it.
Button::~Button() {
  stopLongTapPoll();
}

void Button::setImages(size_t normal, size_t pressed) {
  // The callers pass the pressed index as the higher of the two, so this one test covers both; a
  // list that is too short leaves the pictures as they were.
  if (imageRefs_.size() <= pressed) return;
  setImage(tarvo::Image::named(imageRefs_[normal]), tarvo::ControlState::Normal);
  tarvo::ImageRef down = tarvo::Image::named(imageRefs_[pressed]);
  setImage(down, tarvo::ControlState::Highlighted);
  setImage(down, tarvo::ControlState::Selected);
}

// --- messages ---

void Button::setSelectorSimpleTap(Message m, std::weak_ptr<const void> parent) {
  simpleTap_ = {std::move(m), std::move(parent), true};
}
void Button::setSelectorDoubleTap(Message m, std::weak_ptr<const void> parent) {
  doubleTap_ = {std::move(m), std::move(parent), true};
}
void Button::setSelectorLongTap(Message m, std::weak_ptr<const void> parent) {
  longTap_ = {std::move(m), std::move(parent), true};
}
void Button::setSelectorSimpleTap(Message m, std::weak_ptr<const void> parent, int64_t tag) {
  setSelectorSimpleTap(std::move(m), std::move(parent));
  // The tag belongs to the button, not to one message: the last one set goes out with all three
  // kinds of tap.
  setTag(static_cast<int>(tag));
}
void Button::setSelectorDoubleTap(Message m, std::weak_ptr<const void> parent, int64_t tag) {
  setSelectorDoubleTap(std::move(m), std::move(parent));
  setTag(static_cast<int>(tag));
}
void Button::setSelectorLongTap(Message m, std::weak_ptr<const void> parent, int64_t tag) {
  setSelectorLongTap(std::move(m), std::move(parent));
  setTag(static_cast<int>(tag));
}

void Button::send(const Target& t) {
  if (!t.set || !t.message) return;
  // The locked pointer is held during the call, so the parent cannot go away while its message
  // runs.
  if (std::shared_ptr<const void> parent = t.parent.lock()) t.message(tag());
}

// --- touches ---

void Button::onTapDown() {
  isUp_ = false;
  isDown_ = true;
  if (longTap_.set) {
    longTapTime_ = loop().now();
    // Two presses without an end between them would otherwise leave the first timer running with
    // its id lost.
    stopLongTapPoll();
    longTapTimer_ = loop().scheduleTimer(kLongPressPoll, true, [this] { checkLongTapTimer(); });
  }
  longTapJustDone_ = false;
}

void Button::checkLongTapTimer() {
  if (loop().now() - longTapTime_ <= kLongPressTime) return;
  // The timer repeats, so without stopping it here one hold would send its message again at the
  // next poll.
  stopLongTapPoll();
  if (longTap_.set && !longTap_.parent.expired()) {
    send(longTap_);
    // Set only when the parent was still there; otherwise the release goes on to count as a tap.
    longTapJustDone_ = true;
  }
}

void Button::onTapUp() {
  isUp_ = true;
  isDown_ = false;
  stopLongTapPoll();
  if (longTapJustDone_) {
    // The release that ends a long press is used up here and leaves the time of the last single
    // tap alone.
    longTapJustDone_ = false;
    return;
  }
  const double now = loop().now();
  if (now - doubleTapTime_ <= kDoubleTapInterval) {
    // The first tap has already sent its single-tap message by now. Since the time is not renewed,
    // releases at 1.0, 1.2 and 1.4 s send single, double, single.
    send(doubleTap_);
    return;
  }
  send(simpleTap_);
  doubleTapTime_ = now;
}

void Button::stopLongTapPoll() {
  // An id of 0 means no timer, so this may be called at any time and more than once.
  if (longTapTimer_ != 0) loop().cancelTimer(longTapTimer_);
  longTapTimer_ = 0;
}

// --- titles ---

std::shared_ptr<tarvo::Label> Button::makeTitle(const tarvo::Color& c) {
  auto label = std::make_shared<tarvo::Label>(tarvo::Rect{0, 0, frame().size.width, frame().size.height});
  label->setText(titleText_);
  label->setTextAlignment(tarvo::TextAlignment::Center);
  // The label covers the whole button and would otherwise take the touches meant for it.
  label->setUserInteractionEnabled(false);
  label->setTextColor(c);
  addSubview(label);
  return label;
}

void Button::addTitle(const std::string& text, int64_t size) {
  fontSize_ = size;
  titleText_ = text;
  titleMute_ = makeTitle(kTitleMute);
  titleOff_ = makeTitle(kTitleOff);
  titleOn_ = makeTitle(kTitleOn);
  titleOn_->setHidden(true);
  // Comes last because it needs both the stored font size and the three labels.
  setTitleRegular();
}

void Button::adjustTitle(const std::string& text) {
  for (auto* l : {titleMute_.get(), titleOff_.get(), titleOn_.get()})
    if (l) l->setText(text);
}

void Button::adjustTitleColors(const tarvo::Color& c) {
  for (auto* l : {titleMute_.get(), titleOff_.get(), titleOn_.get()})
    if (l) l->setTextColor(c);
}

void Button::adjustTitleColorOff(const tarvo::Color& c) {
  if (titleOff_) titleOff_->setTextColor(c);
}

void Button::adjustTitleColorOn(const tarvo::Color& c) {
  if (titleOn_) titleOn_->setTextColor(c);
}

void Button::adjustTitleLocation(tarvo::Point p) {
  for (auto* l : {titleMute_.get(), titleOff_.get(), titleOn_.get()})
    if (l) l->setFrame({p.x, p.y, l->frame().size.width, l->frame().size.height});
}

void Button::alignTitles(tarvo::TextAlignment a) {
  for (auto* l : {titleMute_.get(), titleOff_.get(), titleOn_.get()})
    if (l) l->setTextAlignment(a);
}

void Button::setTitleFontType(const std::string& font) {
  for (auto* l : {titleMute_.get(), titleOff_.get(), titleOn_.get()}) {
    if (!l) continue;
    // The length is in bytes, not characters, and is read from the label's present text: at size
    // 11, 13 bytes are set in 11 and 14 bytes in 10.
    const int64_t size = l->text().size() < kLongTitle ? fontSize_ : fontSize_ - 1;
    l->setFont(tarvo::Font(font, static_cast<double>(size)));
  }
}

void Button::addTitleDropShadow() {
  for (auto* l : {titleMute_.get(), titleOff_.get()}) {
    if (!l) continue;
    l->layer().setShadowColor(tarvo::Color::black());
    l->layer().setShadowOffset({0, 1.5});
    l->layer().setShadowOpacity(1);
    l->layer().setShadowRadius(1.5);
  }
}

void Button::updateTitles() {
  // The three labels are made together, so testing one is enough.
  if (!titleOn_) return;
  if (titleText_.empty()) {
    titleMute_->setHidden(true);
    titleOff_->setHidden(true);
    titleOn_->setHidden(true);
  } else if (isSelected()) {
    // Selection wins over mute: a selected button shows the on title even while muted.
    titleOn_->setHidden(false);
    titleOff_->setHidden(true);
    titleMute_->setHidden(true);
  } else {
    titleOn_->setHidden(true);
    titleOff_->setHidden(isMute_);
    titleMute_->setHidden(!isMute_);
  }
}

// --- states ---

void Button::setSelected(bool s) {
  // The base class goes first because updateTitles asks isSelected().
  tarvo::Button::setSelected(s);
  updateTitles();
}

void Button::setMute(bool m) {
  if (m == isMute_) return;
  isMute_ = m;
  updateTitles();
  // With fewer than four pictures there is no muted pair, and only the titles show the change.
  if (imageRefs_.size() >= 4) setImages(m ? 2 : 0, m ? 3 : 1);
}
