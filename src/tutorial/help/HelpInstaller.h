// Hangs the help popup on the root view's help mount (over the tutorial
// overlay, under the alerts) and tells the interface that help answers
// "HELP_SHOW", which makes the home page's and the top bar's HELP buttons live.
#pragma once

#include <memory>

class HelpView;
class ViewController;

class HelpInstaller {
 public:
  static std::shared_ptr<HelpView> install(ViewController& vc);
};
