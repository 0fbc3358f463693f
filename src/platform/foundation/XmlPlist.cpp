// XML property lists through libxml2's streaming reader, into Value trees.
#include "platform/foundation/XmlPlist.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/foundation/Base64.h"

namespace tarvo {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kReferenceDateOffset = 978307200.0;

enum class Tag { Plist, Dict, Array, Key, String, Integer, Real, True, False, Date, Data, Unknown };

Tag tagNamed(const xmlChar* name) {
  static constexpr std::pair<std::string_view, Tag> kTags[] = {
      {"plist", Tag::Plist},   {"dict", Tag::Dict},       {"array", Tag::Array}, {"key", Tag::Key},
      {"string", Tag::String}, {"integer", Tag::Integer}, {"real", Tag::Real},   {"true", Tag::True},
      {"false", Tag::False},   {"date", Tag::Date},       {"data", Tag::Data},
  };
  const std::string_view n = name ? reinterpret_cast<const char*>(name) : "";
  for (const auto& [text, tag] : kTags) {
    if (n == text) return tag;
  }
  return Tag::Unknown;
}

bool isContainer(Tag t) {
  return t == Tag::Dict || t == Tag::Array;
}

std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<Value> integerFrom(std::string_view text) {
  const std::string s(trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  Value v;
  if (s[0] == '-') {
    v = Value(std::strtoll(s.c_str(), &end, 0));
  } else {
    // Values above INT64_MAX keep their bits, as the binary form stores them.
    v = Value(static_cast<long long>(std::strtoull(s.c_str(), &end, 0)));
  }
  if (errno == ERANGE || end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

std::optional<Value> realFrom(std::string_view text) {
  const std::string s(trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return Value(d);
}

// ISO 8601 in UTC, as property lists write dates: 2001-01-01T00:00:00Z.
std::optional<Value> dateFrom(std::string_view text) {
  const std::string s(trimmed(text));
  std::tm tm{};
  int consumed = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
      consumed != static_cast<int>(s.size())) {
    return std::nullopt;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return Value::date(static_cast<double>(timegm(&tm)) - kReferenceDateOffset);
}

std::optional<Value> scalarFrom(Tag tag, const std::string& text) {
  switch (tag) {
    case Tag::String: return Value(text);
    case Tag::Integer: return integerFrom(text);
    case Tag::Real: return realFrom(text);
    case Tag::True: return trimmed(text).empty() ? std::optional<Value>(Value(true)) : std::nullopt;
    case Tag::False: return trimmed(text).empty() ? std::optional<Value>(Value(false)) : std::nullopt;
    case Tag::Date: return dateFrom(text);
    case Tag::Data: {
      const auto bytes = Base64::decode(text);
      if (!bytes) return std::nullopt;
      return Value::data(bytes->data(), bytes->size());
    }
    default: return std::nullopt;
  }
}

// The containers open at the reader's position; a finished value goes into
// the innermost one (under its pending key) or becomes the document's value.
class ValueStack {
 public:
  const char* open(Tag tag) {
    if (frames_.size() >= XmlPlist::maxDepth) return "nested too deeply";
    frames_.push_back({tag == Tag::Dict ? Value::dictionary() : Value::array(), tag == Tag::Dict, {}});
    return nullptr;
  }
  const char* close() {
    if (frames_.empty()) return "a closing tag with nothing open";
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (done.key) return "a key without a value";
    return place(std::move(done.container));
  }
  const char* key(std::string k) {
    if (frames_.empty() || !frames_.back().dict || frames_.back().key) return "a key outside a dictionary";
    frames_.back().key = std::move(k);
    return nullptr;
  }
  const char* place(Value v) {
    if (frames_.empty()) {
      if (root_) return "more than one top value";
      root_ = std::move(v);
      return nullptr;
    }
    Frame& top = frames_.back();
    if (!top.dict) {
      top.container.append(std::move(v));
      return nullptr;
    }
    if (!top.key) return "a dictionary value without a key";
    top.container.mutableDictionary()[std::move(*top.key)] = std::move(v);
    top.key.reset();
    return nullptr;
  }
  bool finished() const { return frames_.empty(); }
  std::optional<Value> take() { return std::move(root_); }

 private:
  struct Frame {
    Value container;
    bool dict = false;
    std::optional<std::string> key;
  };
  std::vector<Frame> frames_;
  std::optional<Value> root_;
};

struct ReaderFree {
  void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// Keeps the parser's first complaint instead of letting libxml2 print it.
void keepFirstError(void* arg, xmlErrorPtr error) {
  auto* out = static_cast<std::string*>(arg);
  if (out->empty() && error && error->message) {
    *out = error->message;
    while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
  }
}

}  // namespace

bool XmlPlist::looksLikeXml(const std::vector<uint8_t>& bytes) {
  size_t i = 0, step = 1;
  int high = -1;  // which byte of a UTF-16 unit is the significant one
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    i = 3;
  } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    i = 2, step = 2, high = 1;
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    i = 2, step = 2, high = 0;
  }
  for (; i + step <= bytes.size(); i += step) {
    const uint8_t c = step == 1 ? bytes[i] : bytes[i + (1 - high)];
    if (step == 2 && bytes[i + high] != 0) return false;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '<';
  }
  return false;
}

std::optional<Value> XmlPlist::read(const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Value> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.size() > INT_MAX) return fail("too large");
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });

  // No DTD is loaded, no entity is substituted and nothing is fetched.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  std::unique_ptr<xmlTextReader, ReaderFree> reader(
      xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                         nullptr, options));
  if (!reader) return fail("not a valid XML property list");
  std::string parserError;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), keepFirstError, &parserError);

  ValueStack values;
  bool plistSeen = false;
  Tag scalar = Tag::Unknown;  // the open key or value element, if any
  std::string text;
  int status = 0;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    const char* why = nullptr;
    if (type == XML_READER_TYPE_ELEMENT) {
      const Tag tag = tagNamed(xmlTextReaderConstLocalName(reader.get()));
      const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
      if (scalar != Tag::Unknown) {
        why = "an element inside a value";
      } else if (tag == Tag::Unknown) {
        why = "not a valid XML property list";
      } else if (tag == Tag::Plist) {
        if (plistSeen || !values.finished()) why = "a plist element inside the property list";
        plistSeen = true;
      } else if (isContainer(tag)) {
        why =
            empty ? values.place(tag == Tag::Dict ? Value::dictionary() : Value::array()) : values.open(tag);
      } else if (empty) {
        if (tag == Tag::Key) {
          why = values.key("");
        } else if (auto v = scalarFrom(tag, "")) {
          why = values.place(std::move(*v));
        } else {
          why = "an empty value";
        }
      } else {
        scalar = tag;
        text.clear();
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      const Tag tag = tagNamed(xmlTextReaderConstLocalName(reader.get()));
      if (scalar != Tag::Unknown) {
        if (scalar == Tag::Key) {
          why = values.key(std::move(text));
        } else if (auto v = scalarFrom(scalar, text)) {
          why = values.place(std::move(*v));
        } else {
          why = "a value that does not read as its kind";
        }
        scalar = Tag::Unknown;
      } else if (isContainer(tag)) {
        why = values.close();
      }
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      const xmlChar* value = xmlTextReaderConstValue(reader.get());
      const std::string_view chunk = value ? reinterpret_cast<const char*>(value) : "";
      if (scalar != Tag::Unknown) {
        text.append(chunk);
      } else if (!trimmed(chunk).empty()) {
        why = "text outside a value";
      }
    } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
      why = "an entity reference";
    }
    if (why) return fail(why);
  }
  if (status < 0) return fail(parserError.empty() ? "not a valid XML property list" : parserError);
  if (!values.finished()) return fail("an array or dictionary left open");
  auto root = values.take();
  if (!root) return fail("no value");
  return root;
}

}  // namespace tarvo
