// Texts of the tutorial's steps. Translations are never used as printf
// formats: the one number place is filled by hand.
#include "tutorial/manager/TutorialTexts.h"

#include "platform/ui/Strings.h"

std::string TutorialTexts::titlekey(int step) {
  return "Tutorial - Step " + std::to_string(step + 1) + " - Title";
}

// Step 0, substep 2 gives "Tutorial - Step 1.3 - Text", so the table's keys must keep this exact
// spacing and punctuation.
std::string TutorialTexts::textkey(int step, int substep) {
  return "Tutorial - Step " + std::to_string(step + 1) + "." + std::to_string(substep + 1) + " - Text";
}

std::string TutorialTexts::withnumber(const std::string& pattern, int number) {
  std::string out;
  int places = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (next == '%') {
      out += '%';
    } else if (next == 'i' || next == 'd') {
      ++places;
      out += std::to_string(number);
    } else {
      // Anything else after the percent sign, including the '\0' that stands in for the end of the
      // pattern, drops the partial result and hands back the original.
      return pattern;
    }
    // Steps over the second character of the pair, so in "%%i" the i is copied as plain text and
    // not counted as a place.
    ++i;
  }
  return places == 1 ? out : pattern;
}

TutorialTexts TutorialTexts::forstep(int step, int substep) {
  TutorialTexts t;
  t.titleleft = withnumber(tarvo::Strings::localized("Tutorial - Step 1"), step + 1);
  t.titleright = tarvo::Strings::localized(titlekey(step));
  t.text = tarvo::Strings::localized(textkey(step, substep));
  return t;
}
