// One HTTP request through libcurl, run to its end on the calling (worker)
// thread. Only https is spoken, and plain http to the loopback address (the
// tests' servers). Request bodies stream from memory or from a slice of a
// file; answers go into memory (bounded) or stream into a file (bounded). A
// cancel flag, checked at least once a second, ends the transfer, and so does
// its deadline. Loopback requests never go through a proxy (one named in the
// environment included). Nothing is logged here: headers carry tokens.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HttpPart {
  std::string name;
  std::string value;     // a plain field, or
  std::string filepath;  // a file streamed from disk
  std::string filename;
  std::string type;
};

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;
  std::string body;  // sent when bodyFile and parts are empty
  std::string bodyFile;
  int64_t bodyOffset = 0;
  int64_t bodyLength = 0;
  std::vector<HttpPart> parts;  // a multipart/form-data body
  bool get = false;             // GET instead of POST
  // Where the answer goes: a file (created 0600, truncated) or memory.
  std::string responseFile;
  int64_t maxResponseBytes = 8ll << 20;
  // Bytes so far and bytes expected (0 when unknown), of the body sent when
  // `uploadProgress`, else of the answer. Answering false ends the transfer
  // as refused by a limit (tooLarge).
  std::function<bool(int64_t done, int64_t expected)> progress;
  bool uploadProgress = false;
  const std::atomic<bool>* cancel = nullptr;
  // The whole transfer's time limit, however the bytes trickle in, plus the
  // time the bytes announced either way take at the slowest rate we accept.
  long deadlineSeconds = 60;
};

struct HttpResponse {
  long status = 0;
  std::string body;  // the answer, when it went to memory
  bool cancelled = false;
  bool tooLarge = false;    // over maxResponseBytes (announced or received)
  bool transport = false;   // no complete answer (connection, short body, file error, deadline)
  bool refused = false;     // an address we do not talk to
  bool ok() const { return !cancelled && !tooLarge && !transport && !refused && status == 200; }
};

class HttpTransfer {
 public:
  static HttpResponse perform(const HttpRequest& request);
  // https anywhere, http only to 127.0.0.1, [::1] or localhost, the host
  // read as libcurl reads it.
  static bool allowedUrl(const std::string& url);
  // Percent-encodes for a query or form value.
  static std::string formEncode(const std::string& text);
  // A stalled transfer (no byte for this long) fails; tests shorten it.
  static void setStallSecondsForTests(long seconds);
  // Called on the transfer's thread before anything is sent, so that a test
  // can hold a transfer where no cancel reaches it; empty for none.
  static void setBeforeTransferForTests(std::function<void(const HttpRequest&)> hook);
};
