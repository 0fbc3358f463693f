// One libcurl transfer against a scripted server: how long it may take.
#include <chrono>
#include <thread>

#include "importexport/cloud/CloudTestSupport.h"

namespace {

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
