// Cloud transfers through a loopback server in this process: 50 MB down
// (into the track's ".part" file and renamed) and 50 MB up (streamed from
// disk) through the cloud-storage wrapper, its worker and the main loop,
// against a plain libcurl transfer of the same bytes to the same server.
// Counter "ratio" = reference time / wrapper time (goal: at least 0.8);
// "rss_growth_MB" = resident memory after the transfer minus before (flat:
// the bytes never sit in memory whole).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/TempFolder.h"
#include "BenchSmoke.h"
#include "LoopbackServer.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/cloud/DropBox.h"
#include "importexport/cloud/TokenStore.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

// 52,428,800 bytes, exactly 800 chunks of 65,536. Keep it a multiple of the chunk: the upload file
// is written in whole chunks, and the plain upload announces kBytes as its length.
constexpr size_t kBytes = 50u << 20;

// The server shares the process whose resident memory is measured, so its handlers must not hold a
// body whole: downloads repeat one 64 KB chunk, and uploads are counted and dropped. The handlers
// capture `this`, so the object has to stay where it was built.
struct Loopback : LoopbackServer {
  std::string chunk = std::string(1 << 16, 'z');
  Loopback() {
    auto download = [this](const httplib::Request&, httplib::Response& res) {
      // httplib calls the provider again with a growing offset until kBytes have gone out. Each
      // call writes one chunk at most, and the min keeps the last one from running past the end.
      res.set_content_provider(kBytes, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 sink.write(chunk.data(), std::min(chunk.size(), kBytes - offset));
                                 return true;
                               });
    };
    server.Post("/2/files/download", download);
    // The plain route uses the same handler as the service's route, so both sides of the ratio
    // face the same server work.
    server.Get("/plain", download);
    auto upload = [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader) {
      size_t got = 0;
      reader([&](const char*, size_t n) {
        got += n;
        return true;
      });
      res.set_content("{\"size\":" + std::to_string(got) + "}", "application/json");
    };
    server.Post("/2/files/upload", upload);
    server.Post("/plainup", upload);
    start();
  }
};

// The order of the steps matters: the loopback member is already listening when the body runs, so
// base() has its port, and TARVO_HOME is set before the paths are reset and asked for.
struct Setup {
  tarvo::testing::TempFolder home{"tarvo-cloudbench"};  // first made, last removed
  Loopback loopback;
  std::string tmp, upfile;
  std::unique_ptr<DropBox> dropbox;
  Setup() {
    setenv("TARVO_HOME", home.path().c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tmp = tarvo::AppPaths::temporary() + "/";
    upfile = tmp + "session.wav";
    // The stream closes when the constructor ends, so the file is complete on disk before a
    // transfer can read it.
    std::ofstream out(upfile, std::ios::binary);
    for (size_t i = 0; i < kBytes; i += loopback.chunk.size()) out << loopback.chunk;
    DropBox::Settings s;
    s.clientId = "KEY";
    // All three service addresses lead to the loopback server, so the wrapper's requests stay on
    // this machine.
    s.apiBase = s.contentBase = s.webBase = loopback.base();
    TokenStore(tarvo::AppPaths::config() + "/cloudstorage.tokens").save({"A", "R"});
    dropbox = std::make_unique<DropBox>(s);
  }
};

// Made on first use and shared by both benchmarks: one server, one upload file, one wrapper.
Setup& setup() {
  static Setup s;
  return s;
}

// Returning the full size tells libcurl that the data was taken; a smaller number would make it
// abort the transfer.
size_t discard(char*, size_t size, size_t n, void*) {
  return size * n;
}

// Times the reference transfer with a fresh curl handle. Opening and closing the files stays
// outside the measured stretch, which holds curl_easy_perform alone.
double plainSeconds(bool up) {
  Setup& s = setup();
  CURL* curl = curl_easy_init();
  FILE* body = up ? std::fopen(s.upfile.c_str(), "rb") : nullptr;
  const std::string url = s.loopback.base() + (up ? "/plainup" : "/plain");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  FILE* sink = nullptr;
  if (up) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // With no read callback set, libcurl reads the body from this FILE itself, so the upload is
    // streamed from disk like the wrapper's.
    curl_easy_setopt(curl, CURLOPT_READDATA, body);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(kBytes));
  } else {
    sink = std::fopen((s.tmp + "plain.bin").c_str(), "wb");
    // A null callback restores libcurl's default, which writes to the FILE given as WRITEDATA. The
    // download thus ends in a file, while `discard` stays in use for the upload's short reply.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  }
  const auto start = std::chrono::steady_clock::now();
  curl_easy_perform(curl);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (body) std::fclose(body);
  if (sink) std::fclose(sink);
  curl_easy_cleanup(curl);
  return t;
}

// Starts one transfer and turns the main run loop until its done or error notification arrives.
// Either one ends the wait, so a failed transfer does not leave the loop spinning.
double wrapperSeconds(bool up) {
  Setup& s = setup();
  bool done = false;
  // The observers are in place before the transfer starts, so its end cannot be missed. They write
  // to the local `done`, which outlives the wait.
  auto& center = tarvo::NotificationCenter::defaultCenter();
  auto a = center.addObserver(up ? ImportExportNotifications::kStagetoolsexportDropboxDone
                                 : ImportExportNotifications::kDropboxImportFileDownloaded,
                              [&](const tarvo::Notification&) { done = true; });
  auto b = center.addObserver(up ? ImportExportNotifications::kStagetoolsexportDropboxError
                                 : ImportExportNotifications::kDropboxImportFileError,
                              [&](const tarvo::Notification&) { done = true; });
  const auto start = std::chrono::steady_clock::now();
  if (up)
    s.dropbox->upload("session.wav", s.upfile);
  else
    s.dropbox->downloadfile("a.wav", s.tmp + "tmpuserkit_1.wav");
  while (!done) tarvo::RunLoop::main().runOnce(0.001);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, bool up) {
  // Builds the server and the 50 MB file ahead of the loop, so the first iteration does not pay
  // for them.
  setup();
  double ours = 0, reference = 0;
  long growth = 0;
  for (auto _ : state) {
    reference += plainSeconds(up);
    // Taken after the plain transfer, so what libcurl's reference run left in memory is not
    // counted as the wrapper's growth. The largest growth of the iterations is kept, and a
    // shrinking process counts as 0.
    const long before = residentKB();
    ours += wrapperSeconds(up);
    growth = std::max(growth, residentKB() - before);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  // Above 1 means that the wrapper was faster: 0.4 s for the reference against 0.5 s for the
  // wrapper gives 0.8, just at the goal.
  state.counters["ratio"] = reference / ours;
  state.counters["rss_growth_MB"] = double(growth) / 1024.0;
}

void BM_CloudDownload50MB(benchmark::State& state) {
  run(state, false);
}
void BM_CloudUpload50MB(benchmark::State& state) {
  run(state, true);
}

}  // namespace

BENCHMARK(BM_CloudDownload50MB)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(3));
BENCHMARK(BM_CloudUpload50MB)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(3));
BENCHMARK_MAIN();
