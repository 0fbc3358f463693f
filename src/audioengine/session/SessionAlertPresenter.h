// The seam through which the session storage shows its alerts. The interface
// layer implements it and answers with
// SessionManager::instance().alertView_clickedButtonAtIndex(button).
// Without a presenter, alerts are only logged.
#pragma once

#include <string>

struct SessionAlert {
  int type = 0;  // see SessionCloudStorage::AlertType
  std::string title;
  std::string message;
  std::string cancelButton;  // button index 0
  std::string otherButton;   // button index 1, empty when there is none
};

class SessionAlertPresenter {
 public:
  virtual ~SessionAlertPresenter() = default;
  virtual void showAlert(const SessionAlert& alert) = 0;

  static SessionAlertPresenter* current();
  static void setCurrent(SessionAlertPresenter* presenter);
};
