// Accent folding: see AccentFolding.h.
#include "platform/foundation/AccentFolding.h"

#include <utility>

namespace tarvo {

// Works on bytes: each accented letter is two bytes in UTF-8 and becomes one, so the text shrinks.
// A match cannot straddle two characters, because lead and continuation bytes have different
// ranges. Letters outside the table pass through unchanged.
std::string foldAccents(const std::string& s) {
  static const std::pair<const char*, const char*> table[] = {
      {"â", "a"}, {"ê", "e"}, {"î", "i"}, {"ô", "o"}, {"û", "u"}, {"Â", "A"}, {"Ê", "E"},
      {"Î", "I"}, {"Ô", "O"}, {"Û", "U"}, {"ä", "a"}, {"ë", "e"}, {"ï", "i"}, {"ö", "o"},
      {"ü", "u"}, {"Ä", "A"}, {"Ë", "E"}, {"Ï", "I"}, {"Ö", "O"}, {"Ü", "U"}, {"à", "a"},
      {"è", "e"}, {"ì", "i"}, {"ò", "o"}, {"ù", "u"}, {"À", "A"}, {"È", "E"}, {"Ì", "I"},
      {"Ò", "O"}, {"Ù", "U"}, {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
      {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"ç", "c"}, {"Ç", "C"},
  };
  std::string out = s;
  for (auto& [from, to] : table) {
    std::string f = from;
    // The search resumes just after the one-byte replacement.
    for (size_t pos = out.find(f); pos != std::string::npos; pos = out.find(f, pos + 1))
      out.replace(pos, f.size(), to);
  }
  return out;
}

}  // namespace tarvo
