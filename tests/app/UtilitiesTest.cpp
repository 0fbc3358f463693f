// Device model names, string extensions and the line layer.
#include <gtest/gtest.h>

#include <cmath>

#include "app/controls/MUtils.h"
#include "app/controls/StringExtended.h"
#include "app/shell/Device.h"

using namespace tarvo;

// Checks small stateless helpers, mostly from tables of inputs and expected results: device names
// from identifiers, capitalisation, accent folding and colours from text, and the placing of a bar
// between two points. The rows include empty, malformed and accented text and a line of no length,
// which must give a definite result and not fail.
TEST(Device, ModelIdentifierTable) {
  struct Case {
    const char* id;
    const char* model;
  } cases[] = {
      {"iPad4,2", "iPad Air"},   {"iPad4,7", "iPad Air"},     {"iPad4,5", "iPad Mini Retina"},
      {"iPad2,4", "iPad Mini"},  {"iPad2,1", "iPad 2"},       {"iPad3,3", "iPad 3"},
      {"iPad3,4", "iPad 4"},     {"iPhone10,3", "iPhone 5"},  {"iPod7,1", "iPodTouch 5G"},
      {"iPad8,1", "iPad Air"},   {"x86_64", "iPhone 5"},      {"x86_64,1", "Simulator"},
      {"iPhone3,1", "iPhone 4"}, {"iPod4,1", "iPodTouch 4G"}, {"iPad1,1", "iPad"},
      {"", "iPhone 5"},          {"iPad,1", "iPhone 5"},      {"iPhone6,2", "iPhone 5S"},
  };
  for (auto& c : cases) EXPECT_EQ(Device::modelForIdentifier(c.id), c.model) << c.id;
  EXPECT_FALSE(Device::getplateform().empty());
}

TEST(StringExtended, CapitalisationTable) {
  // The first form capitalises the start of the text only; the second does so again after '.', '!'
  // and '?'. Both lower the other letters and treat an accented first letter as one character.
  struct Case {
    const char* in;
    const char* whole;
    const char* perSentence;
  } cases[] = {
      {"hELLO wORLD. bYE", "Hello world. bye", "Hello world. Bye"},
      {"", "", ""},
      {"éCOLE! oui? non", "École! oui? non", "École! Oui? Non"},
      {"a", "A", "A"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(StringExtended::sentenceCapitalizedString(c.in), c.whole) << c.in;
    EXPECT_EQ(StringExtended::realSentenceCapitalizedString(c.in), c.perSentence) << c.in;
  }
}

TEST(StringExtended, AccentFoldingTable) {
  // Folding is selective: ñ and ÿ are left as they are.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Éçñ", "Ecñ"}, {"Ç", "C"},         {"âêîôû ÄËÏÖÜ àèìòù ÁÉÍÓÚ", "aeiou AEIOU aeiou AEIOU"},
      {"ÿ", "ÿ"},     {"plain", "plain"},
  };
  for (auto& c : cases) EXPECT_EQ(StringExtended::stringWithNoAccent(c.in), c.out) << c.in;
}

TEST(StringExtended, HexColourTable) {
  // Surrounding blanks and the '#' are optional here. Six digits give an opaque colour, eight
  // carry the alpha last, and any other length in the table gives opaque black.
  struct Case {
    const char* in;
    double r, g, b, a;
  } cases[] = {
      {" #1A2B3C\n", 0x1A, 0x2B, 0x3C, 255},
      {"1a2b3c80", 0x1A, 0x2B, 0x3C, 0x80},
      {"12345", 0, 0, 0, 255},
      {"#12345", 0, 0, 0, 255},
      {"#1234567", 0, 0, 0, 255},
      {"ffffff", 255, 255, 255, 255},
  };
  for (auto& c : cases) {
    Color col = StringExtended::colorFromHex(c.in);
    EXPECT_NEAR(col.r * 255, c.r, 1e-9) << c.in;
    EXPECT_NEAR(col.g * 255, c.g, 1e-9) << c.in;
    EXPECT_NEAR(col.b * 255, c.b, 1e-9) << c.in;
    EXPECT_NEAR(col.a * 255, c.a, 1e-9) << c.in;
  }
}

TEST(MUtils, LineLayerTable) {
  // The bar is as long as the distance plus its width, 10 + 2 = 12 in the first row, and sits at
  // the midpoint. Equal points give a square of the width's size.
  struct Case {
    Point a, b;
    double w;
    Size size;
    Point pos;
    double angle;
  } cases[] = {
      {{0, 0}, {10, 0}, 2, {12, 2}, {5, 0}, M_PI},
      {{10, 0}, {0, 0}, 2, {12, 2}, {5, 0}, 0},
      {{0, 0}, {0, 10}, 4, {14, 4}, {0, 5}, -M_PI / 2},
      {{3, 4}, {3, 4}, 1, {1, 1}, {3, 4}, 0},
  };
  for (auto& c : cases) {
    auto parent = Layer::create();
    auto layer = Layer::create();
    parent->addSublayer(layer);
    MUtils::setLayerToLineFromAToB(*layer, c.a, c.b, c.w);
    EXPECT_EQ(layer->bounds(), Rect({0, 0}, c.size));
    EXPECT_EQ(layer->position(), c.pos);
    // Only the size of the angle is compared; the end points below settle the direction.
    EXPECT_NEAR(std::fabs(layer->transform().angle()), std::fabs(c.angle), 1e-12);
    // The bar's two ends overshoot A and B by half the width along the line.
    double len = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
    // With no length there is no direction, and the division below would be by zero.
    if (len == 0) continue;
    Point e0 = layer->convertPoint({0, c.w / 2}, parent.get());
    Point e1 = layer->convertPoint({c.size.width, c.w / 2}, parent.get());
    Point overA = c.a + (c.a - c.b) * (c.w / 2 / len), overB = c.b + (c.b - c.a) * (c.w / 2 / len);
    auto close = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-9; };
    // Either order is right, since the bar may lie turned by half a circle. In the first row the
    // ends are x = -1 and x = 11.
    EXPECT_TRUE((close(e0, overA) && close(e1, overB)) || (close(e0, overB) && close(e1, overA)));
  }
}
