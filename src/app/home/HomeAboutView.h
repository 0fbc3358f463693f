// The home page's about popup: the version, five credit lines, a picture
// of the project with its header, and the project's name line. Opens on
// "HOMEABOUT_SHOW"; closing posts "HOME_SHOWUI" at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class HomeAboutView : public tarvo::View {
 public:
  HomeAboutView();
  ~HomeAboutView() override;

  void addcredits(const std::string& key, const std::string& name);
  void show();
  void hide();
  // Opens the link at `tag` of the device's link list; out of range: nothing.
  void quillmarkapps(int tag);

  // The link list of the device class (none in this build).
  static std::vector<std::string> links(int plateform);
  // How links are opened (replaceable by tests); the default logs the address.
  static void setURLOpener(std::function<void(const std::string&)> opener);

  tarvo::View* aboutview() const { return aboutview_.get(); }
  tarvo::Label* versionlabel() const { return versionlabel_.get(); }
  tarvo::ImageView* aboutappsimgview() const { return aboutappsimgview_.get(); }
  tarvo::Label* headerlabel() const { return headerlabel_.get(); }
  int creditlinecount() const { return creditlinecount_; }
  // The left and right labels of credit line n.
  std::pair<tarvo::Label*, tarvo::Label*> creditline(int n) const;

 private:
  std::shared_ptr<tarvo::Button> bgbutton_;
  std::shared_ptr<tarvo::View> aboutview_;
  std::shared_ptr<tarvo::Label> versionlabel_, headerlabel_;
  int creditlinecount_ = 0;
  std::shared_ptr<tarvo::ImageView> aboutappsimgview_;
  std::vector<std::pair<std::shared_ptr<tarvo::Label>, std::shared_ptr<tarvo::Label>>> credits_;
  std::vector<tarvo::ObserverToken> observers_;
};
