// libcurl easy transfers with bounded answers and cancellable progress.
#include "importexport/cloud/HttpTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Atomic because a test may set it while a worker thread reads it. perform() reads it once per
// request, so a change counts from the next transfer on.
std::atomic<long> stallSeconds{60};
std::mutex testHookMutex;
std::function<void(const HttpRequest&)> beforeTransfer;
// The slowest rate a large body is given time for (256 kbit/s).
constexpr double kSlowestBytesPerSecond = 32 << 10;

// Has to run before the first libcurl handle is made; call_once makes transfers starting together
// on several threads wait for the one initialisation.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the libcurl callbacks share for one request. It lives on perform()'s stack and holds
// references, which is enough because the callbacks run only inside curl_easy_perform. An fd of -1
// means that the answer goes to memory.
struct Transfer {
  const HttpRequest& request;
  HttpResponse& response;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  int fd = -1;
  FILE* bodyFile = nullptr;
  int64_t bodyLeft = 0;
  int64_t received = 0;
  bool fileError = false;
};

// Returning anything but n makes libcurl end the transfer with an error. The bytes are counted
// before they are stored, so a chunk that crosses the limit is dropped whole: with the default 8
// MiB, byte 8388608 still passes and the next one sets tooLarge.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->received += int64_t(n);
  if (t->received > t->request.maxResponseBytes) {
    t->response.tooLarge = true;
    return 0;
  }
  if (t->fd >= 0) {
    size_t done = 0;
    // write() may take fewer bytes than offered, so the rest is offered again until the chunk is
    // out.
    while (done < n) {
      const ssize_t w = ::write(t->fd, data + done, n - done);
      if (w <= 0) {
        t->fileError = true;
        return 0;
      }
      done += size_t(w);
    }
    return n;
  }
  t->response.body.append(data, n);
  return n;
}

// Feeds libcurl the slice that starts where perform() placed the file position. With 100000 bytes
// left and a 65536-byte buffer it hands over 65536, then 34464, then 0, which ends the body even
// when the file goes on.
size_t onRead(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const int64_t want = std::min<int64_t>(int64_t(size * count), t->bodyLeft);
  if (want <= 0) return 0;
  const size_t got = std::fread(buffer, 1, size_t(want), t->bodyFile);
  if (got == 0) return CURL_READFUNC_ABORT;  // the file shrank under us
  t->bodyLeft -= int64_t(got);
  return got;
}

// The allowance grows with the bytes: 60 seconds and a 32 MiB body give 60 + 33554432 / 32768 =
// 1084 seconds.
bool pastDeadline(const Transfer& t, int64_t bytes) {
  const double allowed = double(t.request.deadlineSeconds) + double(bytes) / kSlowestBytesPerSecond;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t.started).count() > allowed;
}

// A non-zero return makes libcurl abort. Cancelling is looked at first, so a cancelled transfer is
// not reported as late or too large. The deadline sets no flag here; perform() turns the bare
// abort into a transport failure.
int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request.cancel && t->request.cancel->load()) {
    t->response.cancelled = true;
    return 1;
  }
  if (pastDeadline(*t, std::max({dltotal, dlnow, ultotal, ulnow}))) return 1;  // a transport failure
  // An announced size over the limit ends the transfer before the bytes arrive; onWrite catches
  // answers that announce none.
  if (dltotal > t->request.maxResponseBytes) {
    t->response.tooLarge = true;
    return 1;
  }
  if (t->request.progress) {
    const bool go = t->request.uploadProgress ? t->request.progress(ulnow, ultotal)
                                              : t->request.progress(dlnow, dltotal);
    if (!go) {
      t->response.tooLarge = true;
      return 1;
    }
  }
  return 0;
}

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// libcurl allocates the text, so it is copied and given back with curl_free. A part that is absent
// reads as an empty string.
std::string urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// The address parsed by libcurl's own parser, so that the host checked is the
// one it connects to; null when we do not talk to it. `loopback` tells
// whether it is this machine's loopback address.
Url allowedAddress(const std::string& text, bool* loopback = nullptr) {
  Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
  const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
  const std::string host = urlPart(url.get(), CURLUPART_HOST);
  if (host.empty()) return nullptr;
  bool local = false;
  // The whole host is compared, so localhost.example.com is not local. libcurl gives an IPv6 host
  // with its brackets, hence "[::1]".
  for (const char* name : {"127.0.0.1", "[::1]", "localhost"})
    local = local || strcasecmp(host.c_str(), name) == 0;
  // Set before the scheme is looked at, so https to this machine counts as loopback too and also
  // bypasses the proxy.
  if (loopback) *loopback = local;
  if (scheme == "https") return url;
  if (scheme == "http" && local) return url;
  return nullptr;
}

}  // namespace

void HttpTransfer::setStallSecondsForTests(long seconds) {
  stallSeconds = seconds;
}

void HttpTransfer::setBeforeTransferForTests(std::function<void(const HttpRequest&)> hook) {
  std::lock_guard<std::mutex> lock(testHookMutex);
  beforeTransfer = std::move(hook);
}

bool HttpTransfer::allowedUrl(const std::string& url) {
  return allowedAddress(url) != nullptr;
}

// Works byte by byte on unsigned values, so that the shift gives an index from 0 to 15 for bytes
// above 127 as well. A space (0x20) becomes %20, and the two UTF-8 bytes of é become %C3%A9.
std::string HttpTransfer::formEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Checks the address, sets up one easy handle, picks the body, runs the transfer and folds every
// outcome into the response flags. The request must stay unchanged until it returns, since libcurl
// and the callbacks read from it directly.
HttpResponse HttpTransfer::perform(const HttpRequest& request) {
  HttpResponse response;
  std::function<void(const HttpRequest&)> hook;
  {
    std::lock_guard<std::mutex> lock(testHookMutex);
    // Copied under the lock but called outside it, so a hook that blocks does not hold up
    // setBeforeTransferForTests().
    hook = beforeTransfer;
  }
  if (hook) hook(request);
  globalInit();
  bool loopback = false;
  const Url url = allowedAddress(request.url, &loopback);
  if (!url) {
    response.refused = true;
    return response;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.transport = true;
    return response;
  }
  Transfer t{request, response};
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());

  // Hands over the handle that was checked instead of the text, so nothing is parsed a second
  // time. libcurl goes on using it during the transfer, so url must outlive the call.
  curl_easy_setopt(curl, CURLOPT_CURLU, url.get());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // A redirect is not followed: its 3xx status comes back to the caller, and ok() is false for it.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // A proxy named in the environment would read a loopback request whole,
  // tokens and all: this machine is always reached directly. Everything
  // else goes the user's way.
  if (loopback) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Keeps libcurl from using signals for timeouts, which is unsafe in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxResponseBytes));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // libcurl calls onProgress only when this is 0; without it neither cancel nor the deadline would
  // work.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

  // The first body that applies wins: parts, then bodyFile, then a plain GET, then the body in
  // memory, which may be empty.
  if (!request.parts.empty()) {
    mime = curl_mime_init(curl);
    for (const HttpPart& p : request.parts) {
      curl_mimepart* part = curl_mime_addpart(mime);
      curl_mime_name(part, p.name.c_str());
      if (!p.filepath.empty()) {
        curl_mime_filedata(part, p.filepath.c_str());
        if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
      } else {
        curl_mime_data(part, p.value.data(), p.value.size());
      }
      if (!p.type.empty()) curl_mime_type(part, p.type.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  } else if (!request.bodyFile.empty()) {
    t.bodyFile = std::fopen(request.bodyFile.c_str(), "rb");
    if (!t.bodyFile || std::fseek(t.bodyFile, long(request.bodyOffset), SEEK_SET) != 0) {
      // This early return skips the clean-up at the end, so it frees what exists by now; mime is
      // still null on this path.
      if (t.bodyFile) std::fclose(t.bodyFile);
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
      response.transport = true;
      return response;
    }
    t.bodyLeft = request.bodyLength;
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
  } else if (request.get) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    // libcurl does not copy this body. The size is given as well, so that zero bytes inside it do
    // not cut it short.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  }
  // No "Expect: 100-continue" pause before bodies.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  if (!request.responseFile.empty()) {
    // A failure here skips the transfer but still runs through the common clean-up below.
    t.fd = ::open(request.responseFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (t.fd < 0) response.transport = true;
  }
  if (!response.transport) {
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_FILESIZE_EXCEEDED) response.tooLarge = true;
    // An abort made by a callback also arrives as an error code, so it counts as a transport
    // failure only when no flag already names the reason.
    if (code != CURLE_OK && !response.cancelled && !response.tooLarge) response.transport = true;
    if (t.fileError) response.transport = true;
  }
  // Answers land in the private temporary folder: closed, not synced.
  if (t.fd >= 0 && ::close(t.fd) != 0 && !response.cancelled) response.transport = true;
  if (t.bodyFile) std::fclose(t.bodyFile);
  if (mime) curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}
