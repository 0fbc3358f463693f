// The app's one-button alerts about what went wrong (a song that cannot be
// opened or saved, demo songs that cannot be installed, no sound output):
// shown on the root view's alerts layer, over everything, or in the main
// window before the root view exists. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace tarvo {
class AlertView;
}

class AppAlert {
 public:
  // Any alert, on the alerts layer (or in the main window before the root view exists).
  static void present(const std::shared_ptr<tarvo::AlertView>& alert);
  // Title "Error" (localised), the message as given, one OK button.
  static void showError(const std::string& message);
  // Title and message as given, one OK button.
  static void show(const std::string& title, const std::string& message);
  // A localised message holding one "%s", filled with `value`.
  static std::string format(const std::string& key, const std::string& value);
};
