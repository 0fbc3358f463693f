// Fuzz target for what the cloud and sharing services send back: folder
// listings, token replies, upload-session starts, error texts and the query
// of a sign-in redirect. Nothing may throw or crash; what is read must hold
// the readers' promises, and argument headers stay plain ASCII.
#include "importexport/cloud/CloudResponses.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "importexport/cloud/CloudFileNames.h"
#include "importexport/cloud/LoopbackRedirectListener.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x7f) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CloudFileNames names(1000, 1 << 16);
  if (auto page = CloudResponses::parseListPage(text, names)) {
    for (size_t i = 0; i < names.size(); ++i) check(!names.at(i).empty());
    check(!page->hasMore || !page->cursor.empty());
  }
  check(names.size() <= 1000);
  if (auto token = CloudResponses::parseTokenReply(text)) check(!token->accessToken.empty());
  if (auto id = CloudResponses::parseSessionStart(text)) check(!id->empty());
  check(CloudResponses::errorSummary(text).size() <= 200);
  check(ascii(CloudResponses::downloadArg(text)));
  check(ascii(CloudResponses::uploadArg(text)));
  check(ascii(CloudResponses::finishArg(text, int64_t(size), text)));
  for (const auto& [k, v] : LoopbackRedirectListener::parseQuery(text)) check(k.size() + v.size() <= size);
  return 0;
}
