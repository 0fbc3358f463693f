// XML property lists through libxml2's streaming reader, into Value trees.
#include "platform/foundation/XmlPlist.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cctype>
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

// Unknown stands for an unrecognised element and, in read(), also for "no key or value element is
// open".
enum class Tag { Plist, Dict, Array, Key, String, Integer, Real, True, False, Date, Data, Unknown };

// Matching is exact and case-sensitive. A null name compares as empty text, which matches no entry
// and gives Unknown.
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

// The result is a view into the argument's characters, so it must not outlive them. Text of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Base 0 lets the prefix choose the radix, so 0x1F reads as 31. Blanks around the number are
// dropped; empty text, trailing characters such as 12abc, and numbers too large for 64 bits give
// nullopt.
std::optional<Value> integerFrom(std::string_view text) {
  const std::string s(trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll and strtoull set errno only on failure, so a leftover ERANGE from an earlier call
  // would otherwise refuse a good number.
  errno = 0;
  Value v;
  // The sign picks the parser: a negative number needs the signed range check, while the unsigned
  // one lets 18446744073709551615 through, stored as -1.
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
  // The whole text must be consumed, so "1.5 kg" is refused. Whatever strtod itself accepts
  // passes, including inf and nan.
  if (end != s.c_str() + s.size()) return std::nullopt;
  return Value(d);
}

// ISO 8601 in UTC, as property lists write dates: 2001-01-01T00:00:00Z.
std::optional<Value> dateFrom(std::string_view text) {
  const std::string s(trimmed(text));
  std::tm tm{};
  // %n stores how many characters were matched but does not add to sscanf's count of 6. It stays 0
  // when the final Z is missing, so the length check refuses both a missing Z and trailing text.
  int consumed = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
      consumed != static_cast<int>(s.size())) {
    return std::nullopt;
  }
  // struct tm counts years from 1900 and months from 0, so 2001-01 becomes 101 and 0. For
  // 2001-01-01T00:00:00Z timegm gives 978307200, and the result is 0.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return Value::date(static_cast<double>(timegm(&tm)) - kReferenceDateOffset);
}

// Turns an element's collected text into its value; nullopt means the text does not fit the kind.
// read() also calls it with "" for an empty element, which makes <string/> an empty string and
// <integer/> an error.
std::optional<Value> scalarFrom(Tag tag, const std::string& text) {
  switch (tag) {
    // Strings keep their blanks, unlike numbers and dates, which are trimmed.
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
  // The methods that return a const char* give nullptr on success and otherwise the reason for
  // refusal. The size is tested before the push, so exactly maxDepth containers may be open at
  // once.
  const char* open(Tag tag) {
    if (frames_.size() >= XmlPlist::maxDepth) return "nested too deeply";
    frames_.push_back({tag == Tag::Dict ? Value::dictionary() : Value::array(), tag == Tag::Dict, {}});
    return nullptr;
  }
  const char* close() {
    if (frames_.empty()) return "a closing tag with nothing open";
    // The frame is popped before place() runs, so the finished container lands in its parent, or
    // becomes the root when it was the outermost.
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (done.key) return "a key without a value";
    return place(std::move(done.container));
  }
  const char* key(std::string k) {
    // A second key before the first has its value is refused with the same message.
    if (frames_.empty() || !frames_.back().dict || frames_.back().key) return "a key outside a dictionary";
    frames_.back().key = std::move(k);
    return nullptr;
  }
  const char* place(Value v) {
    if (frames_.empty()) {
      // With no container open the value is the document's own, and there can be only one.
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
    // Assignment through operator[] lets the last of several equal keys win.
    top.container.mutableDictionary()[std::move(*top.key)] = std::move(v);
    // A moved-from optional still counts as holding a value. Without the reset the next key()
    // would be refused and close() would report a key without a value.
    top.key.reset();
    return nullptr;
  }
  // Also true before anything was opened, so read() must still check that take() gives a value.
  bool finished() const { return frames_.empty(); }
  // Meant for one call at the end, because the root is moved out.
  std::optional<Value> take() { return std::move(root_); }

 private:
  struct Frame {
    Value container;
    bool dict = false;
    // The key still waiting for its value; unused while the container is an array.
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
  // Later errors are ignored, since out already holds text by then.
  if (out->empty() && error && error->message) {
    *out = error->message;
    while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
  }
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The bounds of XmlPlist.h, checked on the document's text (UTF-8 or a
// single-byte encoding: every byte of markup is ASCII). What is left open at
// the end hides nothing more from the scan; libxml2 refuses it.
class MarkupScan {
 public:
  // Only a view is kept, so the text must outlive the scan.
  explicit MarkupScan(std::string_view text) : s_(text) {}

  // Why the document is refused, or nullptr.
  const char* check() {
    // Each branch moves at_ forward, so one pass covers the document. The longer openings are
    // tested first, because CDATA sections and comments also start with "<!" and would otherwise
    // go to doctype().
    while (at_ < s_.size()) {
      const char* why = nullptr;
      if (s_[at_] != '<') {
        why = text(s_.find('<', at_), 0);
      } else if (startsWith("<![CDATA[")) {
        why = text(s_.find("]]>", at_), 9);
      } else {
        // Markup other than CDATA ends the current run of text, so the next text counts as a new
        // node with its length starting from 0.
        textBytes_ = 0;
        why = startsWith("<!--") ? skipPast("-->", 4)
              : startsWith("<?") ? skipPast("?>", 2)
              : startsWith("</") ? endTag()
              : startsWith("<!") ? doctype()
                                 : startTag();
      }
      if (why) return why;
    }
    return nullptr;
  }

 private:
  bool startsWith(std::string_view token) const { return s_.compare(at_, token.size(), token) == 0; }
  // Steps past the next `end` after `skip` bytes: a node unless it closes an element.
  const char* skipPast(std::string_view end, size_t skip, bool isNode = true) {
    // Starting after the opening keeps its own characters out of the match: in "<!-->" the dashes
    // belong to "<!--" and do not close the comment.
    const size_t found = s_.find(end, at_ + skip);
    at_ = found == std::string_view::npos ? s_.size() : found + end.size();
    return isNode ? node() : nullptr;
  }
  // Counting comes before the comparison, so exactly maxNodes nodes pass.
  const char* node() { return ++nodes_ > XmlPlist::maxNodes ? "more nodes than a settings file holds" : nullptr; }
  // Text up to `end` after `skip` bytes of markup (a CDATA section's), one node with what comes before.
  const char* text(size_t end, size_t skip) {
    if (end == std::string_view::npos) end = s_.size();
    // A run already holding bytes goes on as the same node: ab<![CDATA[cd]]> is one node of 4
    // bytes.
    const char* why = textBytes_ == 0 ? node() : nullptr;
    textBytes_ += end - std::min(end, at_ + skip);
    // Plain text stops on the next "<", which the main loop then handles. A CDATA section also
    // steps over its three closing characters, capped at the end of the text if they are absent.
    at_ = skip == 0 ? end : std::min(s_.size(), end + 3);
    if (textBytes_ > XmlPlist::maxTextBytes) return "a text longer than a settings file holds";
    return why;
  }
  const char* endTag() {
    // Without the test a stray end tag would wrap the unsigned depth_ to a huge number, and the
    // next start tag would bring it back to 0.
    if (depth_ > 0) --depth_;
    // An end tag adds no node, as its element was counted at the start tag.
    return skipPast(">", 2, false);
  }
  // An element's start tag: its name, then attributes name="value" or name='value'.
  const char* startTag() {
    if (const char* why = node()) return why;
    ++at_;
    while (at_ < s_.size() && !isSpace(s_[at_]) && s_[at_] != '>' && s_[at_] != '/') ++at_;
    bool empty = false;  // "<name/>"
    for (size_t attributes = 0;;) {
      for (; at_ < s_.size() && (isSpace(s_[at_]) || s_[at_] == '/'); ++at_)
        if (s_[at_] == '/') empty = true;
      if (at_ >= s_.size()) return nullptr;
      if (s_[at_] == '>') {
        ++at_;
        // The property list's element holds the containers; only a value's element is inside the innermost.
        if (!empty && ++depth_ > XmlPlist::maxDepth + 2) return "nested too deeply";
        return nullptr;
      }
      // A slash followed by another attribute did not end the tag, so only one after the last
      // attribute makes the element empty and keeps it out of depth_.
      empty = false;
      const size_t name = at_;
      while (at_ < s_.size() && !isSpace(s_[at_]) && s_[at_] != '=' && s_[at_] != '>' && s_[at_] != '/') ++at_;
      while (at_ < s_.size() && isSpace(s_[at_])) ++at_;
      if (at_ == name || at_ >= s_.size() || s_[at_] != '=') return "not a valid XML property list";
      ++at_;
      while (at_ < s_.size() && isSpace(s_[at_])) ++at_;
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return "not a valid XML property list";
      // The value runs to the next quote of the same kind, so a ">" or the other quote inside it
      // does not end the tag.
      const size_t close = s_.find(s_[at_], at_ + 1);
      at_ = close == std::string_view::npos ? s_.size() : close + 1;
      if (++attributes > XmlPlist::maxAttributes) return "an element with more attributes than a settings file holds";
      // Attributes count towards maxNodes too, on top of the limit for a single element.
      if (const char* why = node()) return why;
    }
  }
  // A declaration "<!…>" (the DOCTYPE), its internal subset "[…]" with the
  // comments, processing instructions and quoted values in it.
  const char* doctype() {
    if (const char* why = node()) return why;
    at_ += 2;
    size_t words = 0;
    bool inWord = false, inSubset = false;
    while (at_ < s_.size()) {
      const char c = s_[at_];
      // Blanks and this punctuation separate words, and quoted text is jumped over. <!DOCTYPE
      // plist PUBLIC "a" "b"> therefore counts three words: DOCTYPE, plist and PUBLIC.
      const bool wordChar = !isSpace(c) && std::string_view("<>[]\"'%").find(c) == std::string_view::npos;
      if (wordChar && !inWord && ++words > XmlPlist::maxDoctypeWords)
        return "a DOCTYPE longer than a settings file holds";
      inWord = wordChar;
      if (c == '"' || c == '\'') {
        const size_t close = s_.find(c, at_ + 1);
        if (close == std::string_view::npos) break;
        // Outside the brackets a quoted text is an identifier and may hold these characters.
        // Inside, it may be an entity's value, where they could bring in elements or further
        // references that this scan would not count.
        if (inSubset && s_.substr(at_, close - at_).find_first_of("<&%") != std::string_view::npos)
          return "a DOCTYPE whose entities could hold markup";
        at_ = close + 1;
      } else if (inSubset && startsWith("<!--")) {
        const size_t close = s_.find("-->", at_ + 4);
        at_ = close == std::string_view::npos ? s_.size() : close + 3;
      } else if (inSubset && startsWith("<?")) {
        const size_t close = s_.find("?>", at_ + 2);
        at_ = close == std::string_view::npos ? s_.size() : close + 2;
      } else if (inSubset && c == '%') {
        return "a DOCTYPE with parameter entities";
      } else {
        ++at_;
        if (c == '[') inSubset = true;
        if (c == ']') inSubset = false;
        // A ">" inside the brackets ends only an inner declaration such as <!ENTITY a "b">; the
        // DOCTYPE goes on until one comes after the "]".
        if (c == '>' && !inSubset) return nullptr;
      }
    }
    at_ = s_.size();
    return nullptr;
  }

  std::string_view s_;
  size_t at_ = 0;
  // Elements, attributes, runs of text, comments, processing instructions and declarations so far.
  size_t nodes_ = 0;
  size_t depth_ = 0;  // elements open
  size_t textBytes_ = 0;  // of the text node the scan is in, 0 outside text
};

// UTF-16 code units (after a byte-order mark, if any) as UTF-8; false when they are no valid UTF-16.
bool utf16ToUtf8(const std::vector<uint8_t>& bytes, size_t from, bool bigEndian, std::string& out) {
  out.clear();
  out.reserve(bytes.size());
  // Joins the two bytes at i in the given order. It does no bounds check, so callers make sure
  // that i + 1 is inside.
  auto unit = [&](size_t i) -> uint32_t {
    return bigEndian ? uint32_t(bytes[i]) << 8 | bytes[i + 1] : uint32_t(bytes[i + 1]) << 8 | bytes[i];
  };
  // An odd number of bytes would leave half a unit, which unit() would read past the end.
  if ((bytes.size() - from) % 2 != 0) return false;
  for (size_t i = from; i < bytes.size(); i += 2) {
    uint32_t c = unit(i);
    // A low surrogate is valid only after a high one, and the pair handling below consumes it
    // there, so one met here stands alone.
    if (c >= 0xDC00 && c < 0xE000) return false;
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 2 >= bytes.size()) return false;
      const uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low >= 0xE000) return false;
      // Each surrogate carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of i then skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // The shift binds tighter than the OR. U+00E9 gives C3 A9: the top bits go into the lead
      // byte and the low six into a byte starting with 10.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// The encoding an XML declaration at the start of `text` names, "" without one.
std::string declaredEncoding(std::string_view text) {
  if (text.compare(0, 5, "<?xml") != 0) return {};
  // Searching only up to "?>" keeps the word "encoding" elsewhere in the document from being taken
  // for the declaration's.
  const std::string_view decl = text.substr(0, text.find("?>"));
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at += 8;
  while (at < decl.size() && (isSpace(decl[at]) || decl[at] == '=')) ++at;
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return {};
  const size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return {};
  std::string name(decl.substr(at + 1, close - at - 1));
  // Upper case makes the later comparisons independent of how the name was written. The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The document's text for the scan and for libxml2 (in `bytes`, or UTF-16
// turned into UTF-8 in `converted`), with the name of the encoding libxml2 is
// to read it in; nullptr, or why it is refused.
const char* documentText(const std::vector<uint8_t>& bytes, std::string& converted, std::string_view& text,
                         std::string& encoding) {
  encoding = "UTF-8";
  const size_t n = bytes.size();
  // Without a byte-order mark, "<" next to a zero byte shows UTF-16 and its order, since a
  // document starts with "<".
  const bool le = n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == '<' && bytes[1] == 0));
  const bool be = n >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0 && bytes[1] == '<'));
  if (le || be) {
    // A "<" among the first two bytes means there was no mark to skip.
    const size_t from = bytes[0] == '<' || bytes[1] == '<' ? 0 : 2;
    if (!utf16ToUtf8(bytes, from, be, converted)) return "not valid UTF-16";
    // The view points into the caller's converted string, or into bytes on the other path, so both
    // must stay alive and unchanged while text is used.
    text = converted;
    return nullptr;
  }
  const size_t from = n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  text = std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, n - from);
  const std::string declared = declaredEncoding(text);
  const auto named = [&](std::string_view prefix) { return declared.rfind(prefix, 0) == 0; };
  // A declared UTF-16 is overruled here: the bytes did not look like UTF-16, so they are read as
  // UTF-8.
  if (declared.empty() || named("UTF-8") || named("UTF8") || named("UTF-16") || named("UTF16") ||
      declared == "US-ASCII" || declared == "ASCII")
    return nullptr;
  // Single-byte encodings whose first 128 characters are ASCII: the scan reads them as they are.
  if (named("ISO-8859-") || named("WINDOWS-125") || named("CP125") || declared == "LATIN1" ||
      declared == "ISO-LATIN-1") {
    // libxml2 gets the declared name because bytes above 127 differ between these encodings; the
    // markup bytes do not.
    encoding = declared;
    return nullptr;
  }
  return "an encoding the settings reader does not take";
}

}  // namespace

// Skips a byte-order mark and leading blanks, then answers whether the first other character is
// "<". Empty or blank input gives false.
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
    // 1 - high is the offset of the low byte: 0 for little-endian and 1 for big-endian. A nonzero
    // high byte is no blank or "<", so the next line answers false.
    const uint8_t c = step == 1 ? bytes[i] : bytes[i + (1 - high)];
    if (step == 2 && bytes[i + high] != 0) return false;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '<';
  }
  return false;
}

// Decodes and scans the text first, then walks libxml2's nodes and builds the tree in a
// ValueStack. Any refusal returns nullopt at once, with the reason in error if the caller passed
// one; error is left alone on success.
std::optional<Value> XmlPlist::read(const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Value> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // libxml2 takes the buffer's length as an int.
  if (bytes.size() > INT_MAX) return fail("too large");
  static std::once_flag initialised;
  // The parser's global set-up runs once, even when several threads make their first read
  // together.
  std::call_once(initialised, [] { xmlInitParser(); });

  std::string converted, encoding;
  std::string_view text;
  if (const char* why = documentText(bytes, converted, text, encoding)) return fail(why);
  // The limits are checked before libxml2 sees the text, so a document over them costs no parsing.
  if (const char* why = MarkupScan(text).check()) return fail(why);

  // No DTD is loaded, no entity is substituted and nothing is fetched; the
  // text is read in the encoding it was scanned in, whatever it declares.
  const int options =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC;
  std::unique_ptr<xmlTextReader, ReaderFree> reader(
      xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, encoding.c_str(), options));
  if (!reader) return fail("not a valid XML property list");
  std::string parserError;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), keepFirstError, &parserError);

  ValueStack values;
  bool plistSeen = false;
  Tag scalar = Tag::Unknown;  // the open key or value element, if any
  std::string value;
  int status = 0;
  // xmlTextReaderRead returns 1 for a node, 0 at the end and a negative number on error, so the
  // cause of the loop's end is sorted out after it.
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
        // A plist element may come once and not inside a container. It is not required: a bare
        // dict as the top element is read as well.
        if (plistSeen || !values.finished()) why = "a plist element inside the property list";
        plistSeen = true;
      } else if (isContainer(tag)) {
        // The reader reports no end element for <dict/>, so an empty container is placed at once;
        // opened, it would never be closed.
        why =
            empty ? values.place(tag == Tag::Dict ? Value::dictionary() : Value::array()) : values.open(tag);
      } else if (empty) {
        if (tag == Tag::Key) {
          // <key/> is a valid key, the empty string.
          why = values.key("");
        } else if (auto v = scalarFrom(tag, "")) {
          why = values.place(std::move(*v));
        } else {
          why = "an empty value";
        }
      } else {
        // The kind is remembered and the text gathered until the end element, where the value is
        // built.
        scalar = tag;
        value.clear();
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      const Tag tag = tagNamed(xmlTextReaderConstLocalName(reader.get()));
      // Elements inside a value are refused above, so this end tag can only belong to the open
      // scalar.
      if (scalar != Tag::Unknown) {
        if (scalar == Tag::Key) {
          why = values.key(std::move(value));
        } else if (auto v = scalarFrom(scalar, value)) {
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
      const xmlChar* content = xmlTextReaderConstValue(reader.get());
      const std::string_view chunk = content ? reinterpret_cast<const char*>(content) : "";
      if (scalar != Tag::Unknown) {
        // One value may arrive in several pieces, for instance when a comment or a CDATA section
        // splits it: a<!-- x -->b gives "ab".
        value.append(chunk);
      } else if (!trimmed(chunk).empty()) {
        why = "text outside a value";
      }
    } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
      // Entities are not substituted, so going on would silently drop part of a value. Built-in
      // ones such as &amp; arrive as plain text.
      why = "an entity reference";
    }
    if (why) return fail(why);
  }
  if (status < 0) return fail(parserError.empty() ? "not a valid XML property list" : parserError);
  if (!values.finished()) return fail("an array or dictionary left open");
  auto root = values.take();
  // Reached when the document holds no value, as with an empty plist element.
  if (!root) return fail("no value");
  return root;
}

}  // namespace tarvo
