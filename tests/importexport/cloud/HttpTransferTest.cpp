// One libcurl transfer: the addresses it may go to, and against a scripted
// server, how long it may take.
#include <chrono>
#include <thread>

#include "importexport/cloud/CloudTestSupport.h"

namespace {

// The host is the one libcurl would connect to: user names and passwords
// before an "@" are not hosts, and a number may be the loopback address.
// Nothing is connected to here.
TEST(HttpTransferTest, OnlyHttpsOrLoopbackHttp) {
  for (const char* ok : {"https://api.example.com/x", "http://127.0.0.1:80/x", "http://localhost/x",
                         "http://[::1]:9/", "http://127.0.0.1", "http://127.0.0.1/@example.com/",
                         "http://127.0.0.1?next=http://example.com/", "http://2130706433/"})
    EXPECT_TRUE(HttpTransfer::allowedUrl(ok)) << ok;
  for (const char* no :
       {"http://example.com/", "http://127.0.0.1.evil.com/", "ftp://127.0.0.1/", "file:///etc/passwd",
        "https://", "http://localhostx/", "http://127.0.0.1:1@example.com/", "http://localhost@example.com/",
        "http://[::1]:9@example.com/", "http://127.0.0.1:80@example.com:80/x", "http://localhost:@evil.com/",
        "http://127.0.0.1\\@example.com/"})
    EXPECT_FALSE(HttpTransfer::allowedUrl(no)) << no;
}

// A byte every 100 ms keeps the transfer above the low-speed limit for as
// long as the server goes on: only the total deadline ends it.
TEST(HttpTransferTest, ATrickledAnswerEndsAtTheTransfersDeadline) {
  constexpr size_t kBytes = 200;  // 20 s of trickle
  ScriptedServer server;
  server.on("/slow", [](const RecordedRequest&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= kBytes) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return sink.write("x", 1);  // false once the client has gone
    });
  });
  HttpRequest r;
  r.url = server.base() + "/slow";
  r.get = true;
  r.deadlineSeconds = 1;
  const HttpResponse answer = HttpTransfer::perform(r);
  EXPECT_FALSE(answer.ok());
  EXPECT_TRUE(answer.transport);
  EXPECT_LT(answer.body.size(), kBytes);
}

}  // namespace
