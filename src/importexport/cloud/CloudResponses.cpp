// JSON through nlohmann-json, with exceptions kept inside.
#include "importexport/cloud/CloudResponses.h"

#include <nlohmann/json.hpp>

#include "importexport/cloud/CloudFileNames.h"

using nlohmann::json;

namespace CloudResponses {
namespace {

std::optional<json> parse(const std::string& body) {
  // The false turns the parser's exceptions off: malformed text comes back as a discarded value,
  // which the next line turns into nullopt.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// A missing key and a value of another type both read as "", so callers need to test for empty
// only.
std::string stringAt(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

json commit(const std::string& name) {
  return json{{"path", "/" + name}, {"mode", "add"}, {"autorename", true}, {"mute", false}};
}

std::string dumpAscii(const json& j) {
  // -1 keeps the output on one line, and true escapes what lies past ASCII. With replace, invalid
  // UTF-8 becomes U+FFFD; the default handler would throw on it.
  return j.dump(-1, ' ', true, json::error_handler_t::replace);
}

}  // namespace

namespace {

// The listing's events: the top object's "entries" (an array of objects
// whose ".tag" and "name" count), "cursor" and "has_more"; everything else is
// skipped as it goes by.
class ListReader : public nlohmann::json_sax<json> {
 public:
  explicit ListReader(CloudFileNames& names) : names_(names) {}

  bool null() override { return value(); }
  bool boolean(bool b) override {
    if (depth_ == 1 && key_ == "has_more") page.hasMore = b;
    return value();
  }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool string(string_t& s) override {
    if (depth_ == 1 && key_ == "cursor") page.cursor = s;
    if (depth_ == 3 && inEntries_ && entryKey_ == ".tag") tag_ = s;
    if (depth_ == 3 && inEntries_ && entryKey_ == "name") name_ = s;
    return value();
  }
  bool start_object(std::size_t) override {
    if (depth_ == 0) rootObject_ = true;
    if (depth_ == 1 && key_ == "entries") return false;  // entries that are no array
    // Without this reset, an entry lacking a tag or a name would inherit those of the entry before
    // it.
    if (depth_ == 2 && inEntries_) {
      tag_.clear();
      name_.clear();
      entryKey_.clear();
    }
    return enter();
  }
  bool end_object() override {
    // Runs before leave(), while depth_ is still the entry's 3. The answer of add is ignored on
    // purpose: with the list full, the rest of the page is still read for its cursor and has_more.
    if (depth_ == 3 && inEntries_ && tag_ == "file" && !name_.empty()) names_.add(name_);
    return leave();
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1 && key_ == "entries") inEntries_ = sawEntries_ = true;
    return enter();
  }
  bool end_array() override {
    // Closing from depth 2 means an array directly under the root; arrays inside an entry close
    // from a greater depth and leave inEntries_ set.
    if (depth_ == 2) inEntries_ = false;
    return leave();
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    if (depth_ == 3) entryKey_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // The last page may come without a cursor, but one that promises more and gives no cursor could
  // not be continued, so it is refused.
  bool complete() const { return rootObject_ && sawEntries_ && !(page.hasMore && page.cursor.empty()); }
  ListPage page;

 private:
  // A plain value where the entries should be is no listing.
  bool value() { return !(depth_ == 1 && key_ == "entries"); }
  // A root that is an array stops here, since depth_ becomes 1 with rootObject_ still false. A
  // false from any handler ends the parse.
  bool enter() { return ++depth_ <= kMaxDepth && (depth_ > 1 || rootObject_); }
  bool leave() {
    --depth_;
    if (depth_ == 1) key_.clear();
    return true;
  }

  // A listing's entries nest a few levels (their sharing and property
  // groups); an answer deeper than this is no listing.
  static constexpr int kMaxDepth = 32;
  CloudFileNames& names_;
  // Containers open at this point: 1 inside the root object, 2 inside the entries array, 3 inside
  // one entry. The start handlers test it before enter() raises it.
  int depth_ = 0;
  bool rootObject_ = false, sawEntries_ = false, inEntries_ = false;
  std::string key_, entryKey_, tag_, name_;
};

}  // namespace

std::optional<ListPage> parseListPage(const std::string& body, CloudFileNames& names) {
  ListReader reader(names);
  bool ok = false;
  // Syntax errors already arrive as false through parse_error; the catch is for whatever else
  // throws on the way, such as a failed allocation.
  try {
    ok = json::sax_parse(body, &reader);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || !reader.complete()) return std::nullopt;
  return reader.page;
}

std::optional<TokenReply> parseTokenReply(const std::string& body) {
  auto j = parse(body);
  if (!j || !j->is_object()) return std::nullopt;
  TokenReply reply{stringAt(*j, "access_token"), stringAt(*j, "refresh_token")};
  if (reply.accessToken.empty()) return std::nullopt;
  return reply;
}

std::optional<std::string> parseSessionStart(const std::string& body) {
  auto j = parse(body);
  if (!j || !j->is_object()) return std::nullopt;
  std::string id = stringAt(*j, "session_id");
  if (id.empty()) return std::nullopt;
  return id;
}

std::string errorSummary(const std::string& body) {
  auto j = parse(body);
  if (!j || !j->is_object()) return {};
  // The summary is preferred. The fallback works when "error" is a plain string; an object there
  // reads as "". The cut to 200 counts bytes.
  std::string s = stringAt(*j, "error_summary");
  if (s.empty()) s = stringAt(*j, "error");
  return s.substr(0, 200);
}

// Replaces the single byte 0x7F and copies the rest; the callers here pass text that dumpAscii has
// already brought down to ASCII.
std::string apiArg(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == 0x7f)
      out += "\\u007f";
    else
      out += c;
  }
  return out;
}

std::string downloadArg(const std::string& name) {
  return apiArg(dumpAscii(json{{"path", "/" + name}}));
}

std::string uploadArg(const std::string& name) {
  return apiArg(dumpAscii(commit(name)));
}

// The offset is the number of bytes sent so far: after two chunks of 64 MiB it is 134217728.
std::string appendArg(const std::string& sessionId, int64_t offset) {
  return dumpAscii(json{{"cursor", {{"session_id", sessionId}, {"offset", offset}}}, {"close", false}});
}

// The commit beside the cursor has the same fields as a one-request upload, so both ways of
// uploading treat a name already taken alike.
std::string finishArg(const std::string& sessionId, int64_t offset, const std::string& name) {
  return apiArg(
      dumpAscii(json{{"cursor", {{"session_id", sessionId}, {"offset", offset}}}, {"commit", commit(name)}}));
}

std::string listArg() {
  return json{{"path", ""}}.dump();
}

// Sent as a request body and not as a header, so it does without apiArg.
std::string continueArg(const std::string& cursor) {
  return dumpAscii(json{{"cursor", cursor}});
}

}  // namespace CloudResponses
