// The texts the overlay shows for a step and substep, from the strings table:
// the step label ("Tutorial - Step 1", whose translation carries the step
// number's place), the step's title and the substep's text.
#pragma once

#include <string>

struct TutorialTexts {
  std::string titleleft;
  std::string titleright;
  std::string text;

  // Internal step and substep (0-based); the keys use them 1-based.
  static TutorialTexts forstep(int step, int substep);
  static std::string titlekey(int step);
  static std::string textkey(int step, int substep);
  // `pattern` with its one integer place ("%i" or "%d"; "%%" is a percent sign)
  // filled with `number`. A pattern with no place, several places or any other
  // conversion is returned as it stands.
  static std::string withnumber(const std::string& pattern, int number);
};
