// Plain text broken into lines for a window that does not wrap it (the
// desktop's message box draws each line as one, however wide).
#pragma once

#include <cstddef>
#include <string>

namespace tarvo {

class TextWrap {
 public:
  // `text` with each line broken at spaces into lines of at most `columns`
  // characters (UTF-8 sequences count one); a word longer than that, such as
  // a path, stays whole on a line of its own. Its own line breaks are kept.
  static std::string wrap(const std::string& text, size_t columns);
};

}  // namespace tarvo
