// Text broken into lines for the start-up's message box.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/TextWrap.h"

namespace tarvo {
namespace {

// Wraps each text of a table at a given width and compares the whole result, line breaks included.
// The width is inclusive and counts characters: "one two three" is 13 long and stays on one line
// at 13, while the accented row has 7 characters in 11 bytes and still fits 7.
TEST(TextWrap, BreaksAtSpacesKeepingLongWordsWhole) {
  struct Case {
    const char* name;
    std::string text;
    size_t columns;
    std::string wrapped;
  };
  const Case cases[] = {
      {"short enough", "Tarvo cannot start.", 20, "Tarvo cannot start."},
      {"exactly the width", "one two three", 13, "one two three"},
      {"broken at the last space that fits", "one two three four", 13, "one two three\nfour"},
      {"every line filled", "aa bb cc dd ee ff", 5, "aa bb\ncc dd\nee ff"},
      {"a path longer than a line stands alone", "in /home/someone/.local/share/tarvo here", 10,
       "in\n/home/someone/.local/share/tarvo\nhere"},
      {"the text's own breaks kept", "one two\nthree four five\n\nsix", 10,
       "one two\nthree four\nfive\n\nsix"},
      {"a trailing break kept", "one\n", 10, "one\n"},
      {"spaces between words become one", "one   two  ", 10, "one two"},
      {"characters, not bytes", "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", 7,
       "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9"},
      {"empty", "", 10, ""},
  };
  for (const Case& c : cases) {
    // Names the row in the failure message, since the texts alone are hard to tell apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextWrap::wrap(c.text, c.columns), c.wrapped);
  }
}

}  // namespace
}  // namespace tarvo
