// Extra string operations: sentence capitalisation (whole text and per
// sentence), folding of accented vowels and the cedilla letter, and a hex
// colour parser. Strings are UTF-8.
#pragma once

#include <string>

#include "platform/ui/Color.h"

class StringExtended {
 public:
  // First character upper-cased, the rest lower-cased; "" stays "".
  static std::string sentenceCapitalizedString(const std::string& s);
  // The same for each sentence (a sentence ends after ".", "!" or "?" and the
  // spaces that follow).
  static std::string realSentenceCapitalizedString(const std::string& s);
  static std::string stringWithNoAccent(const std::string& s);
  // The ASCII letters upper-cased; every other byte kept.
  static std::string uppercaseString(std::string s);
  // "#RRGGBB", "RRGGBB", "RRGGBBAA" with white space around; anything else black.
  static tarvo::Color colorFromHex(const std::string& s);
};
