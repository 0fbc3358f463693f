// Base64 decoding: the RFC 4648 test vectors, line breaks, and what is not base64.
#include <gtest/gtest.h>

#include "platform/foundation/Base64.h"

using tarvo::Base64;

// Padding marks a short last group: "Zg==" gives one byte and "Zm8=" two. Line breaks are passed
// over, even after the last group.
TEST(Base64, DecodesTheStandardVectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"Zg==", "f"},
                                                         {"Zm8=", "fo"},
                                                         {"Zm9v", "foo"},
                                                         {"Zm9vYg==", "foob"},
                                                         {"Zm9vYmE=", "fooba"},
                                                         {"Zm9vYmFy", "foobar"},
                                                         {"Zm9v\nYmFy\n", "foobar"}};
  for (const auto& [text, bytes] : vectors) EXPECT_EQ(Base64::decode(text), std::string(bytes)) << text;
}

// A lone "Z" carries 6 bits, too few for a byte, padded or not. "!" is outside the alphabet,
// "Zg=a" and "Zm9=v" go on after padding, and "Zg===" has one "=" too many.
TEST(Base64, RefusesWhatIsNotBase64) {
  for (const char* text : {"Z", "Zm9v!", "Zg=a", "Zg===", "Z===", "Zm9=v"})
    EXPECT_EQ(Base64::decode(text), std::nullopt) << text;
}
