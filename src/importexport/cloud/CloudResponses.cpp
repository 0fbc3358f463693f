// JSON through nlohmann-json, with exceptions kept inside.
#include "importexport/cloud/CloudResponses.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace CloudResponses {
namespace {

std::optional<json> parse(const std::string& body) {
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::string stringAt(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

json commit(const std::string& name) {
  return json{{"path", "/" + name}, {"mode", "add"}, {"autorename", true}, {"mute", false}};
}

std::string dumpAscii(const json& j) {
  return j.dump(-1, ' ', true, json::error_handler_t::replace);
}

}  // namespace

std::optional<ListPage> parseListPage(const std::string& body) {
  auto j = parse(body);
  if (!j || !j->is_object()) return std::nullopt;
  auto entries = j->find("entries");
  if (entries == j->end() || !entries->is_array()) return std::nullopt;
  ListPage page;
  for (const json& e : *entries) {
    if (!e.is_object() || stringAt(e, ".tag") != "file") continue;
    const std::string name = stringAt(e, "name");
    if (!name.empty()) page.names.push_back(name);
  }
  page.cursor = stringAt(*j, "cursor");
  auto more = j->find("has_more");
  page.hasMore = more != j->end() && more->is_boolean() && more->get<bool>();
  if (page.hasMore && page.cursor.empty()) return std::nullopt;
  return page;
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
  std::string s = stringAt(*j, "error_summary");
  if (s.empty()) s = stringAt(*j, "error");
  return s.substr(0, 200);
}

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

std::string appendArg(const std::string& sessionId, int64_t offset) {
  return dumpAscii(json{{"cursor", {{"session_id", sessionId}, {"offset", offset}}}, {"close", false}});
}

std::string finishArg(const std::string& sessionId, int64_t offset, const std::string& name) {
  return apiArg(
      dumpAscii(json{{"cursor", {{"session_id", sessionId}, {"offset", offset}}}, {"commit", commit(name)}}));
}

std::string listArg() {
  return json{{"path", ""}}.dump();
}

std::string continueArg(const std::string& cursor) {
  return dumpAscii(json{{"cursor", cursor}});
}

}  // namespace CloudResponses
