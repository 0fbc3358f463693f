// About popup: credit line n at y 26r n (its right column 1 point higher),
// the header at y 205 (95 on phones), the name line at 370 (170), with r 1.0
// on tablets and 0.6 on phones. The content is this project's own.
#include "app/home/HomeAboutView.h"

#include <algorithm>
#include <cstdio>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/home/HomeLayout.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"
#include "platform/ui/URLOpener.h"

using namespace tarvo;

namespace {
// Builds the about popup once, fully transparent, and then only fades it in and out. The
// constructor places the panel, version, credits and header and subscribes to the show
// notification. show and hide keep the shared currentpopup in step with the fade, and load and
// drop the picture so that it is held only around the time the popup is open. Links go through one
// replaceable opener shared by the whole program.
std::function<void(const std::string&)>& opener() {
  static std::function<void(const std::string&)> f = [](const std::string& url) {
    URLOpener::shared().open(url);
  };
  return f;
}
std::string upper(std::string s) {
  // std::toupper needs a value in the unsigned char range. As a plain char, a UTF-8 byte above
  // 0x7F could arrive negative.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}
// Gives the popup's text lines their common look. The label isn't attached to a view here; the
// caller must add it.
std::shared_ptr<Label> makeLabel(const Rect& frame, const char* font, double size, const std::string& text,
                                 TextAlignment align) {
  auto l = std::make_shared<Label>(frame);
  l->setFont(Font(font, size));
  l->setText(text);
  l->setBackgroundColor(Color::clear());
  l->setTextColor(ControlsLook::slate);
  l->setTextAlignment(align);
  l->setUserInteractionEnabled(false);
  return l;
}
}  // namespace

std::vector<std::string> HomeAboutView::links(int) {
  // With an empty list, quillmarkapps returns at its range check for every tag.
  return {};
}

void HomeAboutView::setURLOpener(std::function<void(const std::string&)> f) {
  opener() = std::move(f);
}

HomeAboutView::HomeAboutView() {
  const auto& ui = UIController::instance();
  const double r = ui.aboutratio;
  const bool phone = ui.plateform == 1;
  const HomeLayout layout = HomeLayout::forDevice(ui.plateform);
  setFrame(layout.page);
  setCenter({ui.screensize.width / 2, ui.screensize.height / 2});
  bgbutton_ = std::make_shared<Button>(bounds());
  bgbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { hide(); });
  addSubview(bgbutton_);
  aboutview_ = std::make_shared<View>(layout.aboutpanel);
  aboutview_->setBackgroundColor(ControlsLook::cream);
  aboutview_->setUserInteractionEnabled(false);  // a tap anywhere closes
  addSubview(aboutview_);
  const double pw = layout.aboutpanel.size.width;

  versionlabel_ = std::make_shared<Label>(layout.aboutversion);
  versionlabel_->setTextAlignment(TextAlignment::Center);
  std::string version = Strings::localized("About - Version");
  // A translation without "%s" is shown as it stands.
  if (size_t at = version.find("%s"); at != std::string::npos) version.replace(at, 2, TARVO_VERSION);
  versionlabel_->setText(version);
  aboutview_->addSubview(versionlabel_);
  aboutappsimgview_ = std::make_shared<ImageView>(layout.aboutpicture);
  aboutappsimgview_->setContentMode(ContentMode::ScaleAspectFit);
  aboutview_->addSubview(aboutappsimgview_);

  // The wider page needs the panel centred again, and the button resized because it took its size
  // from the earlier bounds. The new frame starts at 0, 0, so frame() also serves as the button's
  // rectangle inside this view.
  if (ui.isiPhoneX()) {
    setFrame({0, 0, ui.screensize.width + 125, 320});
    aboutview_->setCenter({(ui.screensize.width + 125) / 2, aboutview_->center().y});
    versionlabel_->setCenter({aboutview_->center().x + 150, versionlabel_->center().y});
    bgbutton_->setFrame(frame());
  }
  setBackgroundColor(Color::black().withAlpha(0.7));
  aboutview_->setAlpha(0.95);
  // Stays invisible until show raises the alpha to 1.
  setAlpha(0);
  versionlabel_->setFont(Font(ControlsLook::fontMedium, 14 * r));
  versionlabel_->setTextColor(ControlsLook::cream);
  versionlabel_->setBackgroundColor(ControlsLook::slate);

  // The order of these calls is the order on screen, as each one takes the next row. They need
  // aboutview_ to exist, since addcredits reads its width and adds labels to it.
  addcredits("Credits - Code", "The Tarvo project");
  addcredits("Credits - Sound", "The Tarvo project");
  addcredits("Credits - Pictures", "The Tarvo project");
  addcredits("Credits - Layout", "The Tarvo project");
  addcredits("Credits - Testing", "The Tarvo project");

  headerlabel_ = makeLabel({0, phone ? 95.0 : 205.0, pw, 26 * r}, ControlsLook::fontBold, 19 * r,
                           Strings::localized("Credits - Other apps"), TextAlignment::Center);
  aboutview_->addSubview(headerlabel_);
  aboutview_->addSubview(makeLabel({0, phone ? 170.0 : 370.0, pw, 26 * r}, ControlsLook::fontRegular, 19 * r,
                                   upper("Tarvo for the Linux desktop"), TextAlignment::Center));
  observers_.push_back(NotificationCenter::defaultCenter().addObserver(
      AppNotifications::kHomeaboutShow, [this](const Notification&) { show(); }));
}

HomeAboutView::~HomeAboutView() {
  // The tap handler captures this, so it is removed in case the button is still held elsewhere.
  bgbutton_->removeTargets(ControlEvent::TouchUpInside);
}

void HomeAboutView::addcredits(const std::string& key, const std::string& name) {
  const double r = UIController::instance().aboutratio;
  const double pw = aboutview_->bounds().size.width;
  // Rows count from 0. With r 0.6 a row is 15.6 points high, so five end at 78, above the phone
  // header at 95; a seventh would end at 109.2 and run into it.
  const int n = creditlinecount_;
  auto left = makeLabel({0, 26 * r * n, pw / 2, 26 * r}, ControlsLook::fontRegular, 19 * r,
                        Strings::localized(key), TextAlignment::Left);
  auto right = makeLabel({pw / 2, 26 * r * n - 1, pw / 2, 26 * r}, ControlsLook::fontBold, 19 * r,
                         upper(name), TextAlignment::Right);
  aboutview_->addSubview(left);
  aboutview_->addSubview(right);
  credits_.emplace_back(left, right);
  ++creditlinecount_;
}

// The labels stay owned by credits_, so callers must not delete them. An n outside the list gives
// two nulls.
std::pair<Label*, Label*> HomeAboutView::creditline(int n) const {
  if (n < 0 || n >= int(credits_.size())) return {nullptr, nullptr};
  return {credits_[size_t(n)].first.get(), credits_[size_t(n)].second.get()};
}

void HomeAboutView::show() {
  const auto& ui = UIController::instance();
  UIController::instance().currentpopup = POPUP_ABOUT;
  // Loaded at each opening, because hide clears the picture once its fade ends.
  aboutappsimgview_->setImage(Image::named(ui.plateform == 1 ? "home_aboutapps_iphone" : "home_aboutapps"));
  Animator::shared().animate(AnimationOptions{0.3, 0, AnimationCurve::EaseOut, "homeaboutshow"},
                             [this] { setAlpha(1); });
}

void HomeAboutView::hide() {
  // Reset before the notification below is posted, so a listener that reads currentpopup finds no
  // popup open.
  UIController::instance().currentpopup = POPUP_NONE;
  // The completion holds its own reference to the picture view and so doesn't need this popup to
  // be alive.
  auto img = aboutappsimgview_;
  Animator::shared().animate(
      AnimationOptions{0.2, 0, AnimationCurve::EaseIn, "homeabouthide"}, [this] { setAlpha(0); },
      [img](bool) { img->setImage(nullptr); });
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeShowui);
}

void HomeAboutView::quillmarkapps(int tag) {
  const auto list = links(UIController::instance().plateform);
  if (tag < 0 || tag >= int(list.size())) return;  // a control without a link opens nothing
  opener()(list[size_t(tag)]);
}
