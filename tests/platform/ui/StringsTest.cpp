// Strings table: parsing, the empty default, coverage of every key the code
// looks up, and language codes from locales.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "platform/foundation/AppPaths.h"
#include "platform/ui/Language.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

// Checks the string table from three sides: the parser on short literal texts, lookups by key, and
// language codes made from locale names. The two tests that look keys up set TARVO_RESOURCES first
// and then reset AppPaths and Strings, so that their lookups start from the build's resources. One
// of them reads the sources themselves and asks the table for every key it finds there.
TEST(Strings, ParserTable) {
  struct Case {
    std::string text;
    bool ok;
    std::string key, value;
  } cases[] = {
      {"\"a\" = \"b\";", true, "a", "b"},
      {"/* c */ \"k - x\"=\"v\" ;\n// line\n", true, "k - x", "v"},
      {"\"q\" = \"say \\\"hi\\\"\\n\";", true, "q", "say \"hi\"\n"},
      {"\"a\" = \"b\"", false, "a", ""},
      {"\"a\" \"b\";", false, "a", ""},
      {"\"unterminated", false, "", ""},
      {"", true, "", ""},
  };
  for (auto& c : cases) {
    std::map<std::string, std::string> m;
    EXPECT_EQ(Strings::parse(c.text, m), c.ok) << c.text;
    // Rows that must fail are judged by the result alone; what they left in the map is not
    // compared.
    if (c.ok && !c.key.empty()) {
      EXPECT_EQ(m[c.key], c.value) << c.text;
    }
  }
}

TEST(Strings, MissingKeyIsEmpty) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  Strings::resetForTests();
  EXPECT_EQ(Strings::localized("Common - Ok"), "OK");
  EXPECT_EQ(Strings::localized("No such key"), "");
}

// Every literal key passed to Strings::localized in src/ is in the table.
TEST(Strings, EveryKeyTheCodeAsksForExists) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  Strings::resetForTests();
  // Matches a call whose whole argument is one string literal, such as localized("Common - Ok"); a
  // call with a variable or a joined string is passed over. Escapes in the literal stay as written
  // in the source.
  std::regex call(R"(localized\(\s*"((?:[^"\\]|\\.)*)\"\s*\))");
  std::set<std::string> missing;
  int seen = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(TARVO_TESTS_DIR) + "/../src")) {
    if (!e.is_regular_file()) continue;
    auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream f(e.path());
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
      ++seen;
      // An empty answer is how a missing key shows, so a key with an empty value would be listed
      // too.
      if (Strings::localized((*it)[1]).empty()) missing.insert((*it)[1]);
    }
  }
  // The message is built only on failure, so begin() is not dereferenced on an empty set.
  EXPECT_TRUE(missing.empty()) << "missing: " << *missing.begin();
  RecordProperty("keys_checked", seen);
}

TEST(Language, FromLocaleTable) {
  struct Case {
    const char* locale;
    const char* code;
  } cases[] = {
      {"zh_CN.UTF-8", "zh-Hans"},
      {"zh_TW", "zh-Hant"},
      {"zh-HK", "zh-Hant"},
      {"zh_SG", "zh-Hans"},
      {"fr_FR.UTF-8", "fr"},
      {"de", "de"},
      {"ja_JP", "ja"},
      {"C", ""},
      {"POSIX", ""},
      {"", ""},
      {"en_US@euro", "en"},
  };
  for (auto& c : cases) EXPECT_EQ(Language::fromLocale(c.locale), c.code) << c.locale;
  Language::setOverride("ko");
  EXPECT_EQ(Language::preferred(), "ko");
  Language::setOverride("");
  EXPECT_FALSE(Language::preferred().empty());
}
