// The help popup of the home page and the stage page (open popup 18): two
// buttons, one opening the user guide (a PDF of the bundle, English or French,
// shown in a guide view under a cover that lifts once its first page is drawn)
// and one starting the tutorial from the page it was opened on. A click on
// the background, or on the close button beside the guide while the guide
// shows, closes it. Opened by "HELP_SHOW"; every close posts
// "HOME_SHOWUI"; closing after the guide plays the current stage again.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/GuideView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "tutorial/help/HelpLayout.h"

class MButton;

class HelpView : public tarvo::View {
 public:
  HelpView();
  ~HelpView() override;

  void show();
  void hide();
  void morehelp();
  void starttutorial();

  // The guide view's answers.
  void webViewDidFinishLoad();
  void webViewDidFailLoad(const std::string& error);
  void webViewLinkClicked(const std::string& uri);

  // The bundle name of the guide for a language: French only for exactly "fr".
  static std::string guidename(const std::string& language);

  const HelpLayout& layout() const { return layout_; }
  tarvo::Button* bgbutton() const { return bgbutton_.get(); }
  tarvo::ImageView* buttonsshadowimgview() const { return buttonsshadowimgview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  tarvo::View* webviewcacheview() const { return webviewcacheview_.get(); }
  tarvo::View* webactivityview() const { return webactivityview_.get(); }
  MButton* morehelpbutton() const { return morehelpbutton_.get(); }
  MButton* tutorialbutton() const { return tutorialbutton_.get(); }
  MButton* closebutton() const { return closebutton_.get(); }
  tarvo::GuideView* webview() const { return webview_.get(); }

 private:
  void buildlayout();

  HelpLayout layout_;
  std::shared_ptr<tarvo::Button> bgbutton_;
  std::shared_ptr<tarvo::ImageView> buttonsshadowimgview_, shadowimgview_;
  std::shared_ptr<tarvo::View> webviewcacheview_, webactivityview_;
  std::shared_ptr<MButton> morehelpbutton_, tutorialbutton_, closebutton_;
  std::shared_ptr<tarvo::GuideView> webview_;
  std::vector<tarvo::ObserverToken> observers_;
};
