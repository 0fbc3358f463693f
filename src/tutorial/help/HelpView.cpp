/*
 * Shows a popup with two buttons and a PDF guide, driven by notifications. The constructor lays
 * the parts out at alpha 0 and subscribes; show fades the popup in, morehelp swaps the buttons for
 * the guide, and hide fades it out and drops the guide view. webview_ also serves as state: when
 * it is set, hide lets the stage play again. starttutorial closes the popup through hide before it
 * asks for the tutorial.
 */
#include "tutorial/help/HelpView.h"

#include <algorithm>
#include <filesystem>

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Strings.h"
#include "platform/ui/URLOpener.h"
#include "stage/world/MStage.h"
#include "tutorial/TutorialNotifications.h"

using namespace tarvo;

namespace {
constexpr Color kGuideGround{22 / 255.0, 29 / 255.0, 31 / 255.0, 1};

void post(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}
}  // namespace

HelpView::HelpView() {
  TLOG("HelpView awakeFromNib");
  buildlayout();
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(AppNotifications::kHelpShow, [this](const Notification&) { show(); }));
  observers_.push_back(nc.addObserver(TutorialNotifications::kMbuttonTouchupHelpUserguide,
                                      [this](const Notification&) { morehelp(); }));
  observers_.push_back(nc.addObserver(TutorialNotifications::kMbuttonTouchupHelpTutorial,
                                      [this](const Notification&) { starttutorial(); }));
  observers_.push_back(
      nc.addObserver(TutorialNotifications::kMbuttonTouchupHelpClose, [this](const Notification&) {
        // hide clears currentpopup at once, so a second tap on the close button during the 0.2
        // second fade is ignored here instead of restoring the screen and resuming the stage
        // twice.
        if (UIController::instance().currentpopup == POPUP_HELP) hide();
      }));
}

HelpView::~HelpView() = default;

// The nib's parts, laid out for the device.
void HelpView::buildlayout() {
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio;
  layout_ = HelpLayout::make(u, ui.screensize, ui.isiPhoneX());
  setFrame(layout_.frame);
  setCenter(layout_.center);
  setAlpha(0);
  setBackgroundColor({0, 0, 0, 0.35});

  // Later subviews lie over earlier ones, so the background button goes in first and the buttons
  // and guide parts are stacked above it.
  bgbutton_ = std::make_shared<Button>(layout_.bgbutton);
  bgbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { hide(); });
  addSubview(bgbutton_);
  buttonsshadowimgview_ = std::make_shared<ImageView>(layout_.buttonsshadow);
  addSubview(buttonsshadowimgview_);
  shadowimgview_ = std::make_shared<ImageView>(layout_.guideshadow);
  shadowimgview_->setAlpha(0);
  addSubview(shadowimgview_);
  webviewcacheview_ = std::make_shared<View>(layout_.guide);
  webviewcacheview_->setBackgroundColor(kGuideGround);
  webviewcacheview_->setAlpha(0);
  addSubview(webviewcacheview_);
  // The activity indicator is only placed, never shown.
  webactivityview_ = std::make_shared<View>(Rect{0, 0, 20, 20});
  webactivityview_->setCenter(layout_.activity);
  webactivityview_->setHidden(true);
  addSubview(webactivityview_);

  using namespace ControlsLook;
  const Font font(fontMedium, layout_.fontsize);
  auto button = [&](const char* role, const char* title, Color color, Color high, Point center) {
    auto b = std::make_shared<MButton>(Rect{{0, 0}, layout_.button}, role, Strings::localized(title), "",
                                       color, high);
    b->updatefont(font);
    b->setCenter(center);
    b->setTag(-1);
    b->setAlpha(0.9);
    addSubview(b);
    return b;
  };
  morehelpbutton_ = button(TutorialNotifications::kRoleHelpUserguide, "Help - User guide", nearblack,
                           darkhigh, layout_.morehelpcenter);
  tutorialbutton_ = button(TutorialNotifications::kRoleHelpTutorial, "Help - Start tutorial", slate,
                           slatedark, layout_.tutorialcenter);
  MButton::fittitles({morehelpbutton_.get(), tutorialbutton_.get()}, layout_.titlemargin);
  // Shown with the guide only.
  closebutton_ = std::make_shared<MButton>(layout_.close, TutorialNotifications::kRoleHelpClose, "", "close",
                                           wine, winehigh);
  closebutton_->setAlpha(0);
  addSubview(closebutton_);
}

// Any language other than "fr", an unset one included, gets the English guide.
std::string HelpView::guidename(const std::string& language) {
  return language == "fr" ? "UserGuide_FR" : "UserGuide_EN";
}

void HelpView::show() {
  UIController& ui = UIController::instance();
  ui.currentpopup = POPUP_HELP;
  ui.popupfullscreencheck();
  // hide fades only the popup as a whole, so these parts, which morehelp changed, are put back
  // here: both buttons visible, the guide's shadow and close button hidden.
  morehelpbutton_->setAlpha(0.9);
  tutorialbutton_->setAlpha(0.9);
  shadowimgview_->setAlpha(0);
  closebutton_->setAlpha(0);
  buttonsshadowimgview_->setImage(Image::named("home_buttonsbg"));
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseIn, "helpshow"},
                             [this] { setAlpha(1); });
}

void HelpView::morehelp() {
  if (MStage* stage = UIController::instance().currentstage()) stage->pause();
  shadowimgview_->setImage(Image::named("uishadow_square"));
  // The completion may come after the popup is gone. It holds no owning pointer and tests this
  // weak one before it touches a member.
  std::weak_ptr<View> weak = weak_from_this();
  Animator::shared().animate(
      AnimationOptions::easeOut(0.3, "helpguide"),
      [this] {
        morehelpbutton_->setAlpha(0);
        tutorialbutton_->setAlpha(0);
        webviewcacheview_->setAlpha(1);
        shadowimgview_->setAlpha(1);
        closebutton_->setAlpha(1);
      },
      [this, weak](bool) {
        if (weak.expired()) return;
        // A repeated request replaces the earlier guide view, so two never lie on top of each
        // other.
        if (webview_) webview_->removeFromSuperview();
        webview_ = std::make_shared<GuideView>(webviewcacheview_->frame());
        webview_->setBackgroundColor(kGuideGround);
        // The callbacks are in place before loadFile is called, so even an immediate result
        // reaches them.
        webview_->onFinishLoad = [this](GuideView&) { webViewDidFinishLoad(); };
        webview_->onFailLoad = [this](GuideView&, const std::string& e) { webViewDidFailLoad(e); };
        webview_->onLinkClicked = [this](const std::string& uri) { webViewLinkClicked(uri); };
        // The guide goes in beneath the cover, which has the same ground colour, so a page still
        // loading is not seen; webViewDidFinishLoad then fades the cover away.
        insertSubviewBelow(webview_, webviewcacheview_.get());
        // A missing document gives no address: nothing loads and the cover stays.
        const std::string path = AppPaths::bundlePath(guidename(UIController::instance().language), "pdf");
        if (!path.empty()) webview_->loadFile(path);
      });
}

void HelpView::webViewDidFinishLoad() {
  // The animation gets its own shared pointer to the cover and needs nothing from this object, so
  // it can finish even if the popup is destroyed meanwhile.
  auto cover = webviewcacheview_;
  Animator::shared().animate(AnimationOptions::easeOut(0.6, "helpcover", 1.0),
                             [cover] { cover->setAlpha(0); });
}

void HelpView::webViewDidFailLoad(const std::string& error) {
  TLOG("StageHelpView webView:didFailLoadWithError: %s", error.c_str());
}

// Web and mail links leave for the desktop's handler; the guide stays on its page.
void HelpView::webViewLinkClicked(const std::string& uri) {
  if (!URLOpener::isAllowed(uri)) {
    TLOG("a link to \"%s\" is not opened", uri.c_str());
    return;
  }
  URLOpener::shared().open(uri);
}

void HelpView::hide() {
  UIController& ui = UIController::instance();
  ui.popupfullscreenrestore();
  // A guide view means that morehelp has paused the stage. The test has to come before the fade's
  // completion, which resets webview_.
  if (webview_) {
    if (MStage* stage = ui.currentstage()) stage->play();
  }
  ui.currentpopup = POPUP_NONE;
  std::weak_ptr<View> weak = weak_from_this();
  Animator::shared().animate(
      AnimationOptions{0.2, 0, AnimationCurve::EaseIn, "helphide"}, [this] { setAlpha(0); },
      [this, weak](bool) {
        if (weak.expired()) return;
        // The images and the guide are let go only after the fade, so the popup keeps its look
        // while it disappears; show and morehelp set the images again.
        buttonsshadowimgview_->setImage(nullptr);
        shadowimgview_->setImage(nullptr);
        if (webview_) webview_->removeFromSuperview();
        webview_.reset();
      });
  post(AppNotifications::kHomeShowui);
}

void HelpView::starttutorial() {
  // The page is read once, before any handler can change it. From page 1 the posts go out in this
  // order: recording cancel, home interface (from hide), stage tutorial, skip text. From page 0
  // there is no cancel, and the home tutorial is asked for instead.
  const int page = UIController::instance().currentpage;
  if (page == 1) post(AppNotifications::kStageToolsRecCancel);
  hide();
  post(page != 0 ? AppNotifications::kStageTutorial : AppNotifications::kHomeTutorial);
  post(AppNotifications::kTutorialSkipUpdate,
       Value(UIController::breaktext(Strings::localized("Tutorial - Quit"))));
}
