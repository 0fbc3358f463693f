// Strings table loading and a small parser of the "key" = "text"; format.
#include "platform/ui/Strings.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"

namespace tarvo {
namespace {

// Unset until the first lookup. An empty but present map means loading was already tried, so a
// missing file is not read again.
std::optional<std::map<std::string, std::string>>& table() {
  static std::optional<std::map<std::string, std::string>> t;
  return t;
}

struct Cursor {
  const std::string& s;
  size_t i = 0;
  void skip() {
    for (;;) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      // Here i may equal s.size(), where compare sees an empty rest and matches nothing. Past the
      // end it would throw, so no step may move i beyond the size.
      if (s.compare(i, 2, "//") == 0) {
        while (i < s.size() && s[i] != '\n') ++i;
      } else if (s.compare(i, 2, "/*") == 0) {
        size_t end = s.find("*/", i + 2);
        i = end == std::string::npos ? s.size() : end + 2;
      } else {
        return;
      }
    }
  }
  bool quoted(std::string& out) {
    skip();
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c == '\\' && i < s.size()) {
        char e = s[i++];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      } else {
        out += c;
      }
    }
    if (i >= s.size()) return false;
    ++i;
    return true;
  }
  bool expect(char c) {
    skip();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
};

}  // namespace

bool Strings::parse(const std::string& text, std::map<std::string, std::string>& out) {
  Cursor c{text};
  for (;;) {
    c.skip();
    if (c.i >= text.size()) return true;
    std::string key, value;
    // The pair is stored only once its ';' is read, so a fault loses that entry and keeps the
    // earlier ones. A repeated key takes its last text.
    if (!c.quoted(key) || !c.expect('=') || !c.quoted(value) || !c.expect(';')) return false;
    out[key] = value;
  }
}

// A found text is returned by reference into the table, so it lasts only until resetForTests.
const std::string& Strings::localized(const std::string& key) {
  static const std::string empty;
  auto& t = table();
  if (!t) {
    t.emplace();
    std::string path = AppPaths::bundlePath("Localizable", "strings");
    std::ifstream f(path);
    if (!f) {
      TNOTICE("The interface texts are missing from %s", path.c_str());
    } else {
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (!parse(text, *t)) TNOTICE("The interface texts in %s are damaged", path.c_str());
    }
  }
  auto it = t->find(key);
  return it == t->end() ? empty : it->second;
}

void Strings::resetForTests() {
  table().reset();
}

}  // namespace tarvo
