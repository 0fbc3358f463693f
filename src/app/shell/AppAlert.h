// The app's one-button alerts about what went wrong (a song that cannot be
// opened or saved, demo songs that cannot be installed, no sound output):
// shown on the root view's alerts layer, over everything, or in the main
// window before the root view exists. Main thread only.
#pragma once

#include <string>

class AppAlert {
 public:
  // Title "Error" (localised), the message as given, one OK button.
  static void showError(const std::string& message);
  // Title and message as given, one OK button.
  static void show(const std::string& title, const std::string& message);
  // A localised message holding one "%s", filled with `value`.
  static std::string format(const std::string& key, const std::string& value);
};
