// The XML form's reader: every kind it takes, the encodings, what it refuses,
// and nests of any depth hidden every way XML allows.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/XmlPlist.h"

using tarvo::Value;
using tarvo::XmlPlist;

namespace {
const uint8_t* bytesOf(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::vector<uint8_t> bytes(const std::string& s) {
  return {bytesOf(s), bytesOf(s) + s.size()};
}

// Puts the parts one after the other into `out`, which keeps its storage:
// the nests below are megabytes, made anew for each case.
void assemble(std::vector<uint8_t>& out, std::initializer_list<const std::string*> parts) {
  out.clear();
  for (const std::string* part : parts) out.insert(out.end(), bytesOf(*part), bytesOf(*part) + part->size());
}

// ASCII text as UTF-16 with a byte-order mark.
std::vector<uint8_t> utf16(const std::string& s, bool bigEndian) {
  std::vector<uint8_t> out = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
  for (char c : s) {
    const uint8_t b = static_cast<uint8_t>(c);
    out.push_back(bigEndian ? 0 : b);
    out.push_back(bigEndian ? b : 0);
  }
  return out;
}

// How deeply a value's arrays and dictionaries nest, walked without recursion.
size_t depthOf(const Value& root) {
  size_t deepest = 0;
  std::vector<std::pair<const Value*, size_t>> todo{{&root, 0}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (v->isArray()) {
      deepest = std::max(deepest, depth + 1);
      for (const Value& item : v->asArray()) todo.push_back({&item, depth + 1});
    } else if (v->isDictionary()) {
      deepest = std::max(deepest, depth + 1);
      for (const auto& [key, item] : v->asDictionary()) todo.push_back({&item, depth + 1});
    }
  }
  return deepest;
}

const char* kEveryKind =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "  <key>string</key><string>caf\xC3\xA9 &amp; &lt;tea&gt;</string>\n"
    "  <key>cdata</key><string><![CDATA[<not a tag>]]></string>\n"
    "  <key>empty</key><string/>\n"
    "  <key>integer</key><integer>42</integer>\n"
    "  <key>negative</key><integer>-7</integer>\n"
    "  <key>real</key><real>0.25</real>\n"
    "  <key>yes</key><true/>\n"
    "  <key>no</key><false/>\n"
    "  <key>date</key><date>2001-01-02T00:00:00Z</date>\n"
    "  <key>data</key><data>\n    aGVs\n    bG8=\n  </data>\n"
    "  <key>list</key><array><integer>1</integer><array/><dict/></array>\n"
    "  <key>uid</key><dict><key>CF$UID</key><integer>7</integer></dict>\n"
    "</dict>\n"
    "</plist>\n";

Value everyKindValue() {
  Value v = Value::dictionary();
  v.set("string", Value(std::string("caf\xC3\xA9 & <tea>")));
  v.set("cdata", Value(std::string("<not a tag>")));
  v.set("empty", Value(std::string()));
  v.set("integer", Value(42));
  v.set("negative", Value(-7));
  v.set("real", Value(0.25));
  v.set("yes", Value(true));
  v.set("no", Value(false));
  v.set("date", Value::date(86400));
  v.set("data", Value::data("hello", 5));
  Value list = Value::array();
  list.append(Value(1));
  list.append(Value::array());
  list.append(Value::dictionary());
  v.set("list", list);
  Value uid = Value::dictionary();
  uid.set(tarvo::BinaryPlist::uidKey, Value(7));
  v.set("uid", uid);
  return v;
}
}  // namespace

TEST(XmlPlist, LooksLikeXmlTable) {
  EXPECT_TRUE(XmlPlist::looksLikeXml(bytes("<?xml version=\"1.0\"?>")));
  EXPECT_TRUE(XmlPlist::looksLikeXml(bytes("\xEF\xBB\xBF\n  <plist>")));
  EXPECT_TRUE(XmlPlist::looksLikeXml(utf16("\n<plist>", false)));
  EXPECT_TRUE(XmlPlist::looksLikeXml(utf16(" <plist>", true)));
  EXPECT_FALSE(XmlPlist::looksLikeXml(bytes("bplist00")));
  EXPECT_FALSE(XmlPlist::looksLikeXml(bytes("")));
  EXPECT_FALSE(XmlPlist::looksLikeXml(bytes("\xFF\xFE")));
}

TEST(XmlPlist, ReadsEveryKindInUtf8AndUtf16) {
  const std::string utf16Text =
      std::string(kEveryKind).replace(std::string(kEveryKind).find("UTF-8"), 5, "UTF-16");
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"UTF-8", bytes(kEveryKind)},
      {"UTF-8 with a byte-order mark", bytes(std::string("\xEF\xBB\xBF") + kEveryKind)},
      // The one non-ASCII character is written as a character reference here.
      {"UTF-16 little-endian",
       utf16(std::string(utf16Text).replace(utf16Text.find("caf\xC3\xA9"), 5, "caf&#233;"), false)},
      {"UTF-16 big-endian",
       utf16(std::string(utf16Text).replace(utf16Text.find("caf\xC3\xA9"), 5, "caf&#233;"), true)},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto v = XmlPlist::read(c.file, &error);
    ASSERT_TRUE(v) << c.name << ": " << error;
    EXPECT_EQ(*v, everyKindValue()) << c.name;
  }
}

TEST(XmlPlist, ReadsAUidAsTheBinaryReaderDoes) {
  const auto v =
      XmlPlist::read(bytes("<plist><dict><key>u</key><dict><key>CF$UID</key><integer>7</integer>"
                           "</dict></dict></plist>"));
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["u"].intFor("CF$UID"), 7);
}

TEST(XmlPlist, RefusesWhatIsNotAPropertyList) {
  const char* cases[] = {
      "<html><body>no</body></html>",
      "<plist><dict><key>a</key>",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><array><key>a</key></array></plist>",
      "<plist><array>loose text</array></plist>",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist><plist><dict/></plist></plist>",
      "<plist><integer>12x</integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><real>fast</real></plist>",
      "<plist><date>yesterday</date></plist>",
      "<plist><data>not base64!</data></plist>",
      "<plist><true>maybe</true></plist>",
      "<plist><string><array/></string></plist>",
      "<plist></plist>",
      // Entities are never expanded, so a file cannot pull another one in.
      "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><plist><string>&x;</string></plist>",
      "<!DOCTYPE plist [<!ENTITY x \"<array><array/></array>\">]><plist><array>&x;</array></plist>",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(XmlPlist::read(bytes(text), &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Nests of arrays and dictionaries of many depths, each level wrapped in one of
// the ways XML lets text hide or look like a tag: comments, CDATA sections,
// attribute values in either quote, processing instructions, a DOCTYPE's
// internal subset, strings, character references and white space inside tags,
// each holding every token that opens or closes one of those. Whatever the
// shape, the reader gives a value no deeper than its limit or refuses the file;
// it never crashes or recurses per level. A nest within the limit reads whole.
TEST(XmlPlist, DeepNestsWrappedEveryWayAreReadOrRefused) {
  // What opens or closes a comment, a CDATA section, a processing instruction
  // or a tag, alone and after a '>' that could seem to end the tag it is in.
  std::vector<std::string> tokens = {"-->",      "]]>",     "?>", ">", "/>",
                                     "</array>", "</dict>", "\"", "'", "&lt;array&gt;"};
  for (const std::string opener : {"<!--", "<![CDATA[", "<?", "<!DOCTYPE", "<array>", "<dict>"}) {
    tokens.push_back(opener);
    tokens.push_back(">" + opener);
  }
  // Each wrapping gives what goes before a level's opening tag, the opening
  // tag itself, and what goes after the level's closing tag.
  struct Level {
    std::string before, open, after;
  };
  using Wrap = Level (*)(const std::string& container, const std::string& token);
  const std::vector<std::pair<const char*, Wrap>> wrappings = {
      {"plain",
       [](const std::string& c, const std::string&) {
         return Level{"", "<" + c + ">", ""};
       }},
      {"comment",
       [](const std::string& c, const std::string& t) {
         return Level{"<!-- " + t + " -->", "<" + c + ">", "<!--" + t + "-->"};
       }},
      {"processing instruction",
       [](const std::string& c, const std::string& t) {
         return Level{"<?note " + t + " ?>", "<" + c + ">", "<?x " + t + "?>"};
       }},
      {"CDATA",
       [](const std::string& c, const std::string& t) {
         return Level{"<![CDATA[" + t + "]]>", "<" + c + ">", "<![CDATA[ " + t + " ]]>"};
       }},
      {"double-quoted attribute",
       [](const std::string& c, const std::string& t) {
         return Level{"", "<" + c + " note=\"" + t + "\">", ""};
       }},
      {"single-quoted attribute",
       [](const std::string& c, const std::string& t) {
         return Level{"", "<" + c + " note='" + t + "'>", ""};
       }},
      {"string",
       [](const std::string& c, const std::string& t) {
         return Level{"<string>" + t + "</string>", "<" + c + ">", "<string>" + t + "</string>"};
       }},
      {"white space in tags",
       [](const std::string& c, const std::string&) {
         return Level{"\n\t", "<" + c + "\n\t >", "\r\n"};
       }},
      {"character reference",
       [](const std::string& c, const std::string&) {
         return Level{"&#60;array&#62;", "<" + c + ">", "&#x3C;/array&#x3E;"};
       }},
  };
  const size_t limit = XmlPlist::maxDepth;
  const size_t depths[] = {1, limit - 2, limit + 1, 20000, 20001, 20002};
  std::vector<std::string> prologues;
  for (const auto& t : tokens) {
    prologues.push_back("<!DOCTYPE plist [<!-- " + t + " --><!ELEMENT plist ANY>]>");
    prologues.push_back("<!DOCTYPE plist [<!ENTITY e \"" + t + "\"><!ATTLIST plist v CDATA \"" + t + "\">]>");
  }

  size_t read = 0, refused = 0, hiddenInComments = 0;
  std::string nest;
  std::vector<uint8_t> doc;
  const std::string xmlDeclaration = "<?xml version=\"1.0\"?>", noPrologue, plistOpen = "<plist>",
                    plistClose = "</plist>", commentOpen = "<!--",
                    commentCloseBeside = "--><string>beside</string></plist>";
  for (const auto& [name, wrap] : wrappings) {
    for (size_t ti = 0; ti < tokens.size(); ++ti) {
      // Levels alternate arrays and dictionaries (a dictionary's level gets a
      // key) and take the tokens in turn, so one period of levels repeats.
      const size_t period = tokens.size() % 2 == 0 ? tokens.size() : 2 * tokens.size();
      std::vector<std::string> opens, closes;
      for (size_t level = 0; level < period; ++level) {
        const bool dict = level % 2 == 1;
        const Level l = wrap(dict ? "dict" : "array", tokens[(ti + level) % tokens.size()]);
        opens.push_back(l.before + l.open + (dict ? "<key>k</key>" : ""));
        closes.push_back(std::string(dict ? "</dict>" : "</array>") + l.after);
      }
      std::string openPeriod, closePeriod;
      for (size_t level = 0; level < period; ++level) openPeriod += opens[level];
      for (size_t level = period; level-- > 0;) closePeriod += closes[level];

      for (size_t di = 0; di < std::size(depths); ++di) {
        // No DOCTYPE, or one whose comment or declarations hold the token.
        const size_t depth = depths[di], prologue = di % 3;
        const bool withPrologue = prologue != 0;
        nest.clear();
        for (size_t n = depth / period; n > 0; --n) nest += openPeriod;
        for (size_t level = 0; level < depth % period; ++level) nest += opens[level];
        nest += "<string>deepest</string>";
        for (size_t level = depth % period; level-- > 0;) nest += closes[level];
        for (size_t n = depth / period; n > 0; --n) nest += closePeriod;
        assemble(doc, {&xmlDeclaration, withPrologue ? &prologues[ti * 2 + prologue - 1] : &noPrologue,
                       &plistOpen, &nest, &plistClose});

        std::string error;
        const auto v = XmlPlist::read(doc, &error);
        const std::string what = std::string(name) + " × " + tokens[ti] + " × depth " + std::to_string(depth);
        if (v) {
          ++read;
          EXPECT_EQ(depthOf(*v), depth) << what;
        } else {
          ++refused;
          EXPECT_FALSE(error.empty()) << what;
        }
        if (depth > limit) {
          EXPECT_FALSE(v) << what;
        }
        // A comment cannot hold "--", so such a prologue is damage of its own.
        const bool validPrologue = !withPrologue || tokens[ti].find_first_of("-<&\"") == std::string::npos;
        if (std::string(name) == "plain" && depth <= limit && validPrologue) {
          EXPECT_TRUE(v) << what << ": " << error;
        }
        // The same nest in a comment is no markup at all: the value beside it is read.
        if (nest.find("--") == std::string::npos && nest.back() != '-') {
          assemble(doc, {&xmlDeclaration, &plistOpen, &commentOpen, &nest, &commentCloseBeside});
          const auto beside = XmlPlist::read(doc, &error);
          EXPECT_TRUE(beside && *beside == Value(std::string("beside")))
              << what << " in a comment: " << error;
          ++hiddenInComments;
        }
      }
    }
  }
  // Both outcomes happened: the wrappings are neither all broken nor all accepted.
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);
  EXPECT_GT(hiddenInComments, 0u);
}

// What a document may hold is bounded before libxml2 parses it (its time grows
// with the square of an element's attributes: 100,000 of them took a minute).
// Each shape is read at its bound and refused beyond it, however far; the same
// markup hidden where XML holds none (a comment, a CDATA section, a processing
// instruction, an attribute's value, a comment of the DOCTYPE) counts for nothing.
TEST(XmlPlist, ShapesAtTheirBoundsAreReadAndBeyondThemRefused) {
  const auto attributes = [](size_t n, const std::string& form) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      std::string a = form;
      a.replace(a.find('#'), 1, std::to_string(i));
      out += a;
    }
    return out;
  };
  const Value yes(true);
  struct Shape {
    const char* name;
    std::function<std::string(size_t)> doc;
    size_t bound;
    std::vector<size_t> beyond;
    Value expected;  // at the bound; an array of that many true values when null
  };
  const size_t kAttributes = XmlPlist::maxAttributes, kText = XmlPlist::maxTextBytes;
  const size_t kDefaults =
      (XmlPlist::maxDoctypeWords - 4) / 2;  // "DOCTYPE plist !ATTLIST plist" + 2 a default
  const Shape shapes[] = {
      {"attributes of the plist element",
       [&](size_t n) { return "<plist" + attributes(n, " a#=\"v\"") + "><true/></plist>"; },
       kAttributes,
       {kAttributes + 1, 100000, 200000},
       yes},
      {"attributes of a dictionary whose values hold what ends a tag",
       [&](size_t n) {
         return "<plist><dict" + attributes(n, " a#='/>'") + "><key>k</key><true/></dict></plist>";
       },
       kAttributes,
       {kAttributes + 1, 100000},
       Value::dictionary().set("k", yes)},
      {"attributes with white space around '='",
       [&](size_t n) { return "<plist><string" + attributes(n, "\n a# =\t\"=\" ") + ">s</string></plist>"; },
       kAttributes,
       {kAttributes + 1},
       Value(std::string("s"))},
      {"namespace declarations",
       [&](size_t n) { return "<plist" + attributes(n, " xmlns:n#='urn:n#'") + "><true/></plist>"; },
       kAttributes,
       {kAttributes + 1, 100000},
       yes},
      {"the text of a string",
       [](size_t n) { return "<plist><string>" + std::string(n, 'x') + "</string></plist>"; },
       kText,
       {kText + 1, size_t{15} << 20},
       Value(std::string(kText, 'x'))},
      {"text and a CDATA section side by side",
       [](size_t n) {
         return "<plist><string>" + std::string(n / 2, 'x') + "<![CDATA[" + std::string(n - n / 2, 'y') +
                "]]></string></plist>";
       },
       kText,
       {kText + 1},
       Value(std::string(kText / 2, 'x') + std::string(kText - kText / 2, 'y'))},
      // The plist and array elements are two of the nodes.
      {"nodes of an array",
       [](size_t n) {
         std::string doc = "<plist><array>";
         for (size_t i = 2; i < n; ++i) doc += "<true/>";
         return doc + "</array></plist>";
       },
       XmlPlist::maxNodes,
       {XmlPlist::maxNodes + 1, 1000000},
       Value()},
      {"attributes a DOCTYPE gives by default",
       [&](size_t n) {
         return "<!DOCTYPE plist [<!ATTLIST plist" + attributes(n, " a# CDATA 'x'") +
                ">]><plist><true/></plist>";
       },
       kDefaults,
       {kDefaults + 1, 100000},
       yes},
      {"an entity whose value makes a tag",
       [&](size_t n) {
         return "<!DOCTYPE plist [<!ENTITY e \"&#60;dict" + attributes(n, " a#=''") +
                "&#62;\">]><plist><string>&e;</string></plist>";
       },
       0,
       {0, 100000},
       Value()},
  };
  for (const Shape& s : shapes) {
    std::vector<size_t> sizes = s.beyond;
    if (s.bound > 0 || !s.expected.isNull()) sizes.insert(sizes.begin(), s.bound);
    for (size_t n : sizes) {
      const std::string what = std::string(s.name) + " × " + std::to_string(n);
      std::string error;
      const auto v = XmlPlist::read(bytes(s.doc(n)), &error);
      if (n > s.bound || s.bound == 0) {
        EXPECT_FALSE(v) << what;
        EXPECT_FALSE(error.empty()) << what;
        continue;
      }
      ASSERT_TRUE(v) << what << ": " << error;
      if (s.expected.isNull()) {
        EXPECT_EQ(v->asArray().size(), n - 2) << what;
      } else {
        EXPECT_EQ(*v, s.expected) << what;
      }
    }
  }

  const std::string many = attributes(100000, " a#=\"v\"");
  const std::string words = attributes(100000, " w#");
  const std::pair<const char*, std::string> hidden[] = {
      {"a comment", "<plist><!--<dict" + many + ">--><true/></plist>"},
      {"a processing instruction", "<plist><?note <dict" + many + "> ?><true/></plist>"},
      {"an attribute's value", "<plist note='&lt;dict" + many + "&gt;'><true/></plist>"},
      {"a comment of the DOCTYPE", "<!DOCTYPE plist [<!--" + words + " -->]><plist><true/></plist>"},
      {"a CDATA section",
       "<plist><string><![CDATA[<dict" + attributes(50000, " a#=''") + ">]]></string></plist>"},
  };
  for (const auto& [where, doc] : hidden) {
    std::string error;
    const auto v = XmlPlist::read(bytes(doc), &error);
    ASSERT_TRUE(v) << "markup hidden in " << where << ": " << error;
    if (!v->isString()) {
      EXPECT_EQ(*v, yes) << where;
    }
  }
}
