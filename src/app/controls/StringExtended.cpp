// Case mapping goes through the C library's wide-character functions in a
// UTF-8 locale-independent way: text is decoded to code points, mapped with
// towupper/towlower under a "C.UTF-8" locale object, and encoded again.
#include "app/controls/StringExtended.h"

#include "platform/foundation/AccentFolding.h"

#include <locale.h>

#include <cctype>
#include <clocale>
#include <cwctype>
#include <utility>
#include <vector>

namespace {

// Changes the case of UTF-8 text, strips accents and reads hex colours. For the capitalising
// calls, decode turns bytes into code points, capitalize maps them through upper and lower, and
// encode writes bytes again, so a multi-byte letter is mapped as one unit. stringWithNoAccent
// passes its text to foldAccents, while uppercaseString and colorFromHex work on bytes directly.
std::u32string decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length. C3 A9 has n = 2: the lead leaves 3, and (3 << 6)
    // | 0x29 is E9, the letter é.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    // A sequence cut short by the end of the text is read as a single byte, which keeps s[i + k]
    // in range.
    if (i + n > s.size()) n = 1, cp = c;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80)
      out += char(c);
    else if (c < 0x800)
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    else if (c < 0x10000)
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    else
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)),
          out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
  }
  return out;
}

locale_t utf8Locale() {
  // Made once, on first use, and kept. If the locale can't be made this is null, and upper and
  // lower fall back to the program's current locale.
  static locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return l;
}

char32_t upper(char32_t c) {
  return utf8Locale() ? char32_t(towupper_l(wint_t(c), utf8Locale())) : char32_t(towupper(wint_t(c)));
}
char32_t lower(char32_t c) {
  return utf8Locale() ? char32_t(towlower_l(wint_t(c), utf8Locale())) : char32_t(towlower(wint_t(c)));
}

std::u32string capitalize(const std::u32string& s) {
  std::u32string out = s;
  for (size_t i = 0; i < out.size(); ++i) out[i] = i == 0 ? upper(out[i]) : lower(out[i]);
  return out;
}

}  // namespace

std::string StringExtended::sentenceCapitalizedString(const std::string& s) {
  return encode(capitalize(decode(s)));
}

std::string StringExtended::realSentenceCapitalizedString(const std::string& s) {
  std::u32string text = decode(s), out;
  size_t start = 0;
  // The extra pass at i == size adds a last sentence that has no end mark.
  for (size_t i = 0; i <= text.size(); ++i) {
    bool end = i == text.size();
    if (!end && (text[i] == U'.' || text[i] == U'!' || text[i] == U'?')) {
      size_t j = i + 1;
      while (j < text.size() && (text[j] == U' ' || text[j] == U'\n' || text[j] == U'\t')) ++j;
      out += capitalize(text.substr(start, j - start));
      start = j;
      // The loop's ++i lands on j. In "ab. cd" the mark is at 2 and j is 4, so "Ab. " is added and
      // the scan goes on at "c".
      i = j - 1;
    } else if (end && start < text.size()) {
      out += capitalize(text.substr(start));
    }
  }
  return encode(out);
}

std::string StringExtended::stringWithNoAccent(const std::string& s) {
  return tarvo::foldAccents(s);
}

tarvo::Color StringExtended::colorFromHex(const std::string& input) {
  size_t a = input.find_first_not_of(" \t\r\n"), b = input.find_last_not_of(" \t\r\n");
  std::string s = a == std::string::npos ? "" : input.substr(a, b - a + 1);
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (s.size() > 5 && s[0] == '#') s = s.substr(1);
  if (s.size() != 6 && s.size() != 8) return tarvo::Color::black();
  auto pair = [&](size_t i) {
    // Each pair is scanned on its own; a pair that is not hex reads as 0.
    unsigned v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      char c = s[k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      // A bad second character keeps the first digit: "1G" reads as 1, "G1" as 0.
      if (d < 0) return k == i ? 0u : v;
      v = v * 16 + unsigned(d);
    }
    return v;
  };
  unsigned alpha = s.size() == 8 ? pair(6) : 255;
  return {pair(0) / 255.0, pair(2) / 255.0, pair(4) / 255.0, alpha / 255.0};
}

std::string StringExtended::uppercaseString(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}
