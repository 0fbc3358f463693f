// AppAlert: an AlertView with OK on the alerts mount of the root view controller.
#include "app/shell/AppAlert.h"

#include <memory>
#include <vector>

#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"

// Builds one-button alerts and puts them on the root controller's alerts mount. showError adds the
// localised title and calls show, which makes the alert and hands it to present; format only
// prepares a message text.
void AppAlert::showError(const std::string& message) {
  show(tarvo::Strings::localized("Common - Error"), message);
}

void AppAlert::show(const std::string& title, const std::string& message) {
  TLOG("alert: %s / %s", title.c_str(), message.c_str());
  auto alert = std::make_shared<tarvo::AlertView>(title, message, tarvo::Strings::localized("Common - Ok"),
                                                  std::vector<std::string>{});
  present(alert);
}

void AppAlert::present(const std::shared_ptr<tarvo::AlertView>& alert) {
  ViewController* vc = UIController::instance().controller;
  // The controller and its mount may each be null, as early in launch; either way the plain show()
  // takes over.
  if (tarvo::View* mount = vc ? vc->mount(RootMount::Alerts) : nullptr)
    alert->show(*mount);
  else
    alert->show();
}

std::string AppAlert::format(const std::string& key, const std::string& value) {
  std::string text = tarvo::Strings::localized(key);
  const size_t at = text.find("%s");
  // Only the first "%s" is filled, and a text without one comes back unchanged.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}
