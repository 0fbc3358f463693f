// TextWrap: see TextWrap.h.
#include "platform/ui/TextWrap.h"

#include <algorithm>

namespace tarvo {
namespace {

// Characters, not bytes: continuation bytes of a UTF-8 sequence do not count.
size_t characters(const std::string& s) {
  size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string TextWrap::wrap(const std::string& text, size_t columns) {
  std::string out;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line;
    size_t width = 0;
    for (size_t at = lineStart; at < lineEnd;) {
      // Without a further space in this line, the word ends at the line's end.
      const size_t space = std::min(text.find(' ', at), lineEnd);
      const std::string word = text.substr(at, space - at);
      at = space + 1;
      // Leading and repeated spaces give empty words, so they collapse.
      if (word.empty()) continue;
      const size_t length = characters(word);
      // With 10 columns, "hello" and "world" need 5 + 1 + 5 = 11, so "world" starts a new line.
      // Testing width first keeps an overlong word from leaving an empty line before it.
      if (width > 0 && width + 1 + length > columns) {
        out += line + '\n';
        line.clear();
        width = 0;
      }
      line += (width > 0 ? " " : "") + word;
      width += (width > 0 ? 1 : 0) + length;
    }
    out += line;
    // The last line ends the loop before a line break is added.
    if (lineEnd == text.size()) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

}  // namespace tarvo
