// Reading the services' JSON answers and writing the JSON arguments they take.
// Every reader takes untrusted text and answers "nothing" for anything it
// does not understand; none throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CloudFileNames;

namespace CloudResponses {

// One page of a folder listing, read as a stream (its entries are never held
// whole): the names of its file entries go into `names`, in order, as far as
// its cap allows. Nothing (and the names of the page to be dropped) for an
// answer that is no listing, nested deeper than a listing is.
struct ListPage {
  std::string cursor;
  bool hasMore = false;
};
std::optional<ListPage> parseListPage(const std::string& body, CloudFileNames& names);

struct TokenReply {
  std::string accessToken;
  std::string refreshToken;  // may be empty (a refresh answer keeps the old one)
};
std::optional<TokenReply> parseTokenReply(const std::string& body);

// The session id of an upload session's start.
std::optional<std::string> parseSessionStart(const std::string& body);

// The service's short error text for the log (never tokens), or "".
std::string errorSummary(const std::string& body);

// A JSON argument header's value: every character past ASCII, and 0x7F,
// written as \uXXXX; invalid UTF-8 replaced.
std::string apiArg(const std::string& json);

// {"path":"/<name>"} for downloads.
std::string downloadArg(const std::string& name);
// {"path":"/<name>","mode":"add","autorename":true,"mute":false}
std::string uploadArg(const std::string& name);
std::string appendArg(const std::string& sessionId, int64_t offset);
std::string finishArg(const std::string& sessionId, int64_t offset, const std::string& name);
std::string listArg();
std::string continueArg(const std::string& cursor);

}  // namespace CloudResponses
