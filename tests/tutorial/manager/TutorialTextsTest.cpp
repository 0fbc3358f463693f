// The overlay's texts: the step label's one number place filled by hand
// (translations are never printf formats), the keys of every step and substep.
#include <gtest/gtest.h>

#include "platform/ui/Strings.h"
#include "tutorial/TutorialFixture.h"
#include "tutorial/manager/TutorialTexts.h"

// Checks how the overlay's texts are put together: a number filled into a translated pattern, keys
// built from a step and a substep, and the table those keys look up. The plain tests call
// TutorialTexts directly; the fixture tests take the step counts and the current position from the
// manager.
TEST(TutorialTexts, StepLabelTranslations) {
  struct Row {
    std::string pattern;
    int number;
    std::string shown;
  } rows[] = {
      {"STEP %i", 2, "STEP 2"},
      {"ÉTAPE %i", 3, "ÉTAPE 3"},
      {"ÉTAPE", 3, "ÉTAPE"},
      {"%s %n", 1, "%s %n"},
      {"%i %i", 1, "%i %i"},
      {"SCHRITT %d", 4, "SCHRITT 4"},
      {"%i %%", 2, "2 %"},
      {"100%", 2, "100%"},
      {"%", 2, "%"},
      {"%i%", 2, "%i%"},
      {"", 1, ""},
      {"%lld", 1, "%lld"},
  };
  // A pattern is filled only if it has exactly one number place and its other percent signs are
  // doubled: "%i %%" with 2 gives "2 %", while "%i %i" and "%i%" come back unchanged.
  for (const Row& r : rows) EXPECT_EQ(TutorialTexts::withnumber(r.pattern, r.number), r.shown) << r.pattern;
}

TEST(TutorialTexts, Keys) {
  // Indexes count from zero and keys from one.
  EXPECT_EQ(TutorialTexts::titlekey(1), "Tutorial - Step 2 - Title");
  EXPECT_EQ(TutorialTexts::textkey(1, 2), "Tutorial - Step 2.3 - Text");
}

using TutorialTextsTable = TutorialFixture;

TEST_F(TutorialTextsTable, EveryStepAndSubstepHasItsTexts) {
  for (int step = 0; step < TutorialManager::kStepCount; ++step) {
    EXPECT_FALSE(tarvo::Strings::localized(TutorialTexts::titlekey(step)).empty()) << step;
    for (int sub = 0; sub < TutorialManager::kSubstepCounts[step]; ++sub)
      EXPECT_FALSE(tarvo::Strings::localized(TutorialTexts::textkey(step, sub)).empty())
          << step << "." << sub;
  }
}

TEST_F(TutorialTextsTable, GettextsAtStepTwoThree) {
  at(1, 2);
  const TutorialTexts t = manager().gettexts();
  EXPECT_EQ(t.titleleft, "STEP 2");
  EXPECT_EQ(t.titleright, tarvo::Strings::localized("Tutorial - Step 2 - Title"));
  EXPECT_EQ(t.text, tarvo::Strings::localized("Tutorial - Step 2.3 - Text"));
  EXPECT_FALSE(t.text.empty());
}
