// The user's language as an interface language code: from the desktop's
// preferred locales (SDL), else LANG; "zh_CN" gives "zh-Hans", "zh_TW" and
// "zh_HK" give "zh-Hant", any other locale its language part ("fr_FR" ->
// "fr"); nothing usable gives "en". A setting may override it.
#pragma once

#include <string>

namespace tarvo {

class Language {
 public:
  static std::string preferred();
  // Maps one locale name ("fr_FR.UTF-8", "zh-TW", "de") to a language code.
  static std::string fromLocale(const std::string& locale);
  // An explicit choice (from the settings); empty clears it.
  static void setOverride(const std::string& code);
};

}  // namespace tarvo
