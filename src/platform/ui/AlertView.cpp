// Alert view: layout of a 280-point wide box (two buttons side by side, more
// stacked) that keeps within the window, its text scrolling when it is taller
// than the window leaves room for, the process-wide queue, and dismissal
// before the completion runs so that a completion may show the next alert.
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <deque>

#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

namespace tarvo {
namespace {

// Shows modal alerts one at a time: show presents at once when no alert is current and otherwise
// puts the alert in a process-wide queue. Button taps, cancel and pressDefault all end in dismiss,
// which removes the alert, frees the current slot, runs the completion and then presents the next
// one waiting. Button indices count Cancel first when there is one, and the completion gets that
// same index. layoutSubviews works out the whole box afresh from the bounds, texts, field and
// buttons.
struct Queue {
  std::shared_ptr<AlertView> current;
  struct Waiting {
    // Owned here, so the caller may let go of an alert that waits. The host view is held weakly
    // and may go away meanwhile.
    std::shared_ptr<AlertView> alert;
    Window* window;            // shown over the window's root view...
    std::weak_ptr<View> host;  // ...or over this view
  };
  std::deque<Waiting> waiting;
};

Queue& queue() {
  static Queue q;
  return q;
}

const double kBoxWidth = 280, kPad = 16, kButtonH = 44, kFieldH = 30, kCancelGap = 8;
// Between the box and the edges of the window; the least height the text keeps.
const double kMargin = 20, kLeastTextH = 60;

}  // namespace

AlertView::AlertView(const std::string& title, const std::string& message, const std::string& cancelTitle,
                     const std::vector<std::string>& otherTitles, Completion completion)
    : title_(title), message_(message), hasCancel_(!cancelTitle.empty()), completion_(std::move(completion)) {
  setBackgroundColor(Color(0, 0, 0, 0.4));
  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::gray(0.97));
  box_->layer().setCornerRadius(12);
  box_->layer().setMasksToBounds(true);
  addSubview(box_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font("DINCond-Bold", 18));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  titleLabel_->setText(title_);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font("DINCond-Regular", 14));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  messageLabel_->setText(message_);
  textScroll_ = std::make_shared<ScrollView>();
  textScroll_->addSubview(titleLabel_);
  textScroll_->addSubview(messageLabel_);
  box_->addSubview(textScroll_);
  std::vector<std::string> titles;
  if (hasCancel_) titles.push_back(cancelTitle);
  titles.insert(titles.end(), otherTitles.begin(), otherTitles.end());
  for (size_t i = 0; i < titles.size(); ++i) {
    auto b = std::make_shared<Button>();
    b->setTitle(titles[i]);
    b->setTitleColor(Color::rgb(0x1E6FD9));
    b->setTitleColor(Color::rgb(0x0B3E80), ControlState::Highlighted);
    b->titleLabel().setFont(Font(hasCancel_ && i == 0 ? "DINCond-Bold" : "DINCond-Medium", 17));
    b->layer().setBorderColor(Color::gray(0.85));
    b->layer().setBorderWidth(0.5);
    int index = int(i);
    // Captures a plain this: the alert owns the button, and a shared pointer in the handler would
    // close a cycle that never frees either.
    b->addTarget(ControlEvent::TouchUpInside, [this, index](Control&) { dismiss(index); });
    box_->addSubview(b);
    buttons_.push_back(b);
  }
  // A menu of actions: Cancel below them, in a box of its own.
  if (isMenu() || (hasCancel_ && buttons_.size() > 2)) {
    // Button 0 is Cancel in both cases. Layout goes by this box and not by isMenu, which turns
    // false when a field is added later while the box stays.
    cancelBox_ = std::make_shared<View>();
    cancelBox_->setBackgroundColor(box_->backgroundColor());
    cancelBox_->layer().setCornerRadius(12);
    cancelBox_->layer().setMasksToBounds(true);
    cancelBox_->addSubview(buttons_[0]);
    addSubview(cancelBox_);
  }
}

void AlertView::setTextInput(bool on) {
  if (on && !field_) {
    field_ = std::make_shared<TextField>();
    field_->setFont(Font("DINCond-Regular", 15));
    field_->onReturn = [this](TextField&) { pressDefault(); };
    box_->addSubview(field_);
  } else if (!on && field_) {
    field_->removeFromSuperview();
    field_.reset();
  }
  setNeedsLayout();
}

Button* AlertView::buttonAt(int index) const {
  return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)].get() : nullptr;
}

std::string AlertView::buttonTitleAt(int index) const {
  Button* b = buttonAt(index);
  return b ? b->title() : std::string();
}

void AlertView::show() {
  if (Window* w = Window::main()) show(*w);
}

void AlertView::show(Window& window) {
  // The alert must already be owned by a shared_ptr, or shared_from_this throws.
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  auto& q = queue();
  if (q.current) {
    // The window is kept as a plain pointer, so it must outlive the wait.
    q.waiting.push_back({self, &window, {}});
    return;
  }
  present(&window, nullptr);
}

void AlertView::show(View& host) {
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  auto& q = queue();
  if (q.current) {
    q.waiting.push_back({self, nullptr, host.weak_from_this()});
    return;
  }
  present(nullptr, &host);
}

void AlertView::present(Window* window, View* host) {
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  queue().current = self;
  View& parent = host ? *host : window->rootView();
  const Size s = host ? host->bounds().size : window->size();
  setFrame({0, 0, s.width, s.height});
  parent.addSubview(self);
  visible_ = true;
  // Laid out before the fade, so that the animation block changes nothing but the alpha.
  layoutIfNeeded();
  setAlpha(0);
  Animator::shared().animate(0.2, [this] { setAlpha(1); });
  if (field_) field_->becomeFirstResponder();
}

void AlertView::dismiss(int buttonIndex) {
  // A second tap, or a dismissal of an alert still in the queue, does nothing: visible_ is true
  // only from present to the first dismissal.
  if (!visible_ || dismissed_) return;
  dismissed_ = true;
  visible_ = false;
  // Keeps the alert alive to the end of this method, after the parent view and the queue have let
  // go of it.
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  if (field_) field_->resignFirstResponder();
  removeFromSuperview();
  auto& q = queue();
  // Freed before the completion runs, so that an alert shown from there appears at once. If B
  // waits and A's completion shows C, the loop below finds C current and B stays queued until C is
  // dismissed.
  if (q.current == self) q.current.reset();
  if (completion_) completion_(*this, buttonIndex);
  // A loop, because an alert whose host view has gone is dropped without being presented, and the
  // next one gets its turn.
  while (!q.current && !q.waiting.empty()) {
    auto next = q.waiting.front();
    q.waiting.pop_front();
    auto host = next.host.lock();
    if (host)
      next.alert->present(nullptr, host.get());
    else if (next.window)
      next.alert->present(next.window, nullptr);
  }
}

// Refuses when several buttons have no Cancel among them, or when button 0 is the destructive one,
// so that backing out never triggers a destructive action.
bool AlertView::cancel() {
  // Either way the button is the first.
  if (!visible_ || !(hasCancel_ || buttons_.size() == 1) || destructive_ == 0) return false;
  dismiss(0);
  return true;
}

int AlertView::defaultButtonIndex() const {
  if (isMenu()) return -1;
  // A lone button is the default. With Cancel and others it is the first of the others, index 1;
  // several buttons without Cancel have none.
  const int index = buttons_.size() == 1 ? 0 : hasCancel_ && buttons_.size() > 1 ? 1 : -1;
  if (index < 0 || index != destructive_) return index;
  // A destructive button is never the default: for Cancel and Delete with destructive_ 1, the pick
  // moves from 1 to Cancel at 0.
  return hasCancel_ && destructive_ != 0 ? 0 : -1;
}

bool AlertView::pressDefault() {
  const int index = defaultButtonIndex();
  if (!visible_ || index < 0) return false;
  dismiss(index);
  return true;
}

AlertView* AlertView::current() {
  return queue().current.get();
}
size_t AlertView::queuedCount() {
  return queue().waiting.size();
}

// Completions are not run, neither the current alert's nor those of the waiting ones.
void AlertView::resetForTests() {
  auto& q = queue();
  if (q.current) q.current->removeFromSuperview();
  q.current.reset();
  q.waiting.clear();
}

bool AlertView::isMenu() const {
  return hasCancel_ && title_.empty() && message_.empty() && !field_;
}

bool AlertView::scrollWheel(Point, double, double) {
  return true;  // modal: nothing behind it moves
}

void AlertView::layoutSubviews() {
  const Rect b = bounds();
  // A window 300 wide gives a box of 260 and a text width of 228.
  const double boxWidth = std::min(kBoxWidth, b.size.width - 2 * kMargin);
  const double w = boxWidth - 2 * kPad;
  // The title strip, only when there is something to show in it: the title
  // and the message scroll, the text field stays under them.
  const bool strip = !title_.empty() || !message_.empty() || field_;
  double text = 0;
  if (strip) {
    // A title 20 high is placed at 20 and moves text to 46; a message 30 high then brings it to
    // 82.
    text = kPad + 4;
    if (!title_.empty()) {
      const double h = titleLabel_->textSize(w).height;
      titleLabel_->setFrame({kPad, text, w, h});
      text += h + 6;
    }
    if (!message_.empty()) {
      const double h = messageLabel_->textSize(w).height;
      messageLabel_->setFrame({kPad, text, w, h});
      text += h + 6;
    }
  }
  const double field = field_ ? 4 + kFieldH + 4 : 0, under = strip ? kPad - 6 : 0;
  const bool sideBySide = buttons_.size() == 2 && !cancelBox_;
  // Two buttons share one row. Cancel and two others make two rows here, 88 high, and Cancel's own
  // box adds 52 below.
  const double actions = sideBySide ? kButtonH : double(buttons_.size() - (cancelBox_ ? 1 : 0)) * kButtonH;
  const double below = cancelBox_ ? kCancelGap + kButtonH : 0;
  const double room = b.size.height - 2 * kMargin - field - under - actions - below;
  // In a window 480 high with two buttons and no field, room is 480 - 40 - 10 - 44 = 386: a text
  // of 82 shows whole, one of 500 scrolls within 386. The least height wins over room in a very
  // low window, but a shorter text keeps its own height.
  const double shown = std::min(text, std::max(room, kLeastTextH));
  textScroll_->setFrame({0, 0, boxWidth, shown});
  textScroll_->setContentSize({boxWidth, text});
  // A new layout may leave less to scroll, so the old offset is brought back within range.
  textScroll_->setContentOffset(
      {0, std::min(textScroll_->contentOffset().y, textScroll_->maxContentOffset().y)});
  double y = shown;
  if (field_) {
    field_->setFrame({kPad, y + 4, w, kFieldH});
    y += field;
  }
  y += under;
  if (sideBySide) {
    buttons_[0]->setFrame({0, y, boxWidth / 2, kButtonH});
    buttons_[1]->setFrame({boxWidth / 2, y, boxWidth / 2, kButtonH});
    y += kButtonH;
  } else {
    for (size_t i = cancelBox_ ? 1 : 0; i < buttons_.size(); ++i) {
      buttons_[i]->setFrame({0, y, boxWidth, kButtonH});
      y += kButtonH;
    }
  }
  // Centres the box together with Cancel's box. With y = 136, nothing below and a middle of 240,
  // top is 172; it never goes above the margin, so a group too tall runs over at the bottom.
  const double top = std::max(kMargin, b.midY() - (y + below) / 2);
  box_->setFrame({b.midX() - boxWidth / 2, top, boxWidth, y});
  if (cancelBox_) {
    cancelBox_->setFrame({b.midX() - boxWidth / 2, top + y + kCancelGap, boxWidth, kButtonH});
    // Relative to cancelBox_, its parent, hence the origin at 0.
    buttons_[0]->setFrame({0, 0, boxWidth, kButtonH});
  }
}

}  // namespace tarvo
