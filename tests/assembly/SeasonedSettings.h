// Settings of a user who has seen the tutorial and has the demo songs, written
// into the home `home` (as TARVO_HOME names it) before the program starts
// there: its start does only what every later start does, and NEW makes a
// plain song.
#pragma once

#include <cstdlib>
#include <string>

#include "app/AppSettingsKeys.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"

inline void writeSeasonedSettings(const std::string& home) {
  const char* was = std::getenv("TARVO_HOME");
  const std::string saved = was ? was : "";
  ::setenv("TARVO_HOME", home.c_str(), 1);
  tarvo::AppPaths::resetForTests();
  tarvo::UserDefaults::resetForTests();
  tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
  tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kDemoSongsInstall, true);
  tarvo::UserDefaults::standard().synchronize();
  tarvo::UserDefaults::resetForTests();
  if (was)
    ::setenv("TARVO_HOME", saved.c_str(), 1);
  else
    ::unsetenv("TARVO_HOME");
  tarvo::AppPaths::resetForTests();
}
