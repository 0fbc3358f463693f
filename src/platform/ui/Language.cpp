// Language lookup through SDL_GetPreferredLocales, which reads the desktop's
// locale variables.
#include "platform/ui/Language.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

namespace tarvo {
namespace {
// Turns locale names into interface language codes and chooses one. The choice is tried in order:
// the stored override, the first SDL locale that maps to a code, LANG, then "en". An empty string
// means "no answer" throughout, so setOverride("") brings the lookup back.
std::string& overrideCode() {
  static std::string c;
  return c;
}
}  // namespace

std::string Language::fromLocale(const std::string& locale) {
  std::string s = locale.substr(0, locale.find_first_of(".@"));
  for (auto& c : s)
    if (c == '-') c = '_';
  std::string lang = s.substr(0, s.find('_'));
  for (auto& c : lang) c = char(std::tolower(static_cast<unsigned char>(c)));
  // "C.UTF-8" is cut to "C" and lowered to "c", which names no language; the empty result sends
  // preferred() on to its next source.
  if (lang.empty() || lang == "c" || lang == "posix") return "";
  if (lang == "zh") {
    std::string region = s.find('_') == std::string::npos ? "" : s.substr(s.find('_') + 1);
    for (auto& c : region) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "zh-Hant";
    return "zh-Hans";
  }
  return lang;
}

std::string Language::preferred() {
  if (!overrideCode().empty()) return overrideCode();
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    std::string found;
    // SDL ends the array with an entry whose language is null.
    for (SDL_Locale* l = locales; l->language && found.empty(); ++l) {
      std::string name = l->language;
      if (l->country) name += std::string("_") + l->country;
      found = fromLocale(name);
    }
    // The caller frees the array; `found` is a copy and outlives it.
    SDL_free(locales);
    if (!found.empty()) return found;
  }
  const char* lang = std::getenv("LANG");
  std::string code = lang ? fromLocale(lang) : "";
  return code.empty() ? "en" : code;
}

void Language::setOverride(const std::string& code) {
  overrideCode() = code;
}

}  // namespace tarvo
