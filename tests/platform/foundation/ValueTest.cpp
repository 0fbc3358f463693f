#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>

using tarvo::Value;

TEST(Value, WrongKindOrMissingKeyReadsAsDefault) {
  Value d = Value::dictionary();
  d.set("n", 3).set("s", "text").set("r", 2.5).set("b", true);
  EXPECT_EQ(d.intFor("n"), 3);
  EXPECT_EQ(d.intFor("s", -1), -1);      // a string is not a number
  EXPECT_EQ(d.stringFor("n", "x"), "x"); // a number is not a string
  EXPECT_EQ(d.intFor("missing", 7), 7);
  EXPECT_DOUBLE_EQ(d.realFor("n"), 3.0);  // numbers read as any numeric kind
  EXPECT_EQ(d.intFor("r"), 2);
  EXPECT_EQ(d.intFor("b"), 1);
  EXPECT_TRUE(Value(5)["key"].isNull());  // lookup in a non-dictionary
  EXPECT_TRUE(Value::array()[3].isNull());
  EXPECT_EQ(Value(std::nan("")).asInt(9), 9);
}

TEST(Value, DeepEqualityAndObjects) {
  Value a = Value::array();
  a.append(1).append("x").append(Value::data("ab", 2));
  Value b = a;
  EXPECT_EQ(a, b);
  b.mutableArray()[0] = 2;
  EXPECT_NE(a, b);
  auto obj = std::make_shared<tarvo::Object>();
  EXPECT_EQ(Value(obj), Value(obj));
  EXPECT_NE(Value(obj), Value(std::make_shared<tarvo::Object>()));
  EXPECT_EQ(Value::unowned(obj.get()).asObject().get(), obj.get());
}
