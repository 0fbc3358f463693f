// The XML form's reader: what it takes, and the nesting it counts before
// handing the text to libplist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/XmlPlist.h"

using tarvo::XmlPlist;

namespace {
std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}
}  // namespace

TEST(XmlPlist, NestingTable) {
  struct Case {
    std::string text;
    size_t depth;
  } cases[] = {
      {"<plist><dict/></plist>", 0},
      {"<plist><array><dict></dict></array></plist>", 2},
      {"<plist><array></array><array><array></array></array></plist>", 2},
      // Closing tags a parser never sees do not lower the count.
      {"<plist><array><!-- </array></array> --><array></array></array></plist>", 2},
      {"<plist><array><string><![CDATA[</array>]]></string><array/></array></plist>", 1},
      {"<?xml version=\"1.0\"?><!DOCTYPE plist><plist><dict></dict></plist>", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlPlist::nesting(bytes(c.text)), c.depth) << c.text;
}

TEST(XmlPlist, LooksLikeXmlTable) {
  EXPECT_TRUE(XmlPlist::looksLikeXml(bytes("<?xml version=\"1.0\"?>")));
  EXPECT_TRUE(XmlPlist::looksLikeXml(bytes("\xEF\xBB\xBF\n  <plist>")));
  EXPECT_FALSE(XmlPlist::looksLikeXml(bytes("bplist00")));
  EXPECT_FALSE(XmlPlist::looksLikeXml(bytes("")));
}

TEST(XmlPlist, ReadsAUidAsTheBinaryReaderDoes) {
  const auto v =
      XmlPlist::read(bytes("<plist><dict><key>u</key><dict><key>CF$UID</key><integer>7</integer>"
                           "</dict></dict></plist>"));
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["u"].intFor("CF$UID"), 7);
}

TEST(XmlPlist, RefusesWhatIsNotAPropertyList) {
  std::string error;
  EXPECT_FALSE(XmlPlist::read(bytes("<html><body>no</body></html>"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(XmlPlist::read(bytes("<plist><dict><key>a</key>"), &error));
}
