// A big cloud folder in the cloud import popup: a listing of 100,000 file
// names (half of them audio), in the service's pages of 2,000 entries with
// their metadata, from a loopback server in this process,
// through the cloud-storage wrapper's worker and the main loop, into the
// popup's list, and the popup's first frame after it, at scale 1 in a
// headless window.
// Counters:
//   rss_growth_MB          resident memory after the list is shown minus before
//   longest_main_step_ms   the longest single pass of the main loop meanwhile
//                          (the frame's render included)
//   longest_loop_pass_ms   the same without the frame: the listing's own passes
//   first_frame_ms         the render of the popup's frame with its list
//   cold_first_frame_ms    the same on the popup's very first showing, before
//                          the figures above
//   memory_ratio           rss_growth_MB / 100 (goal: below 1)
//   stall_ratio            longest_main_step_ms / 50 (goal: below 1)
// The names arrive as one block of text with their ends, parsed as a stream on
// the worker; the list holds buttons only for the rows on screen. Before, a
// page of 270,000 names took 7.75 s of the main thread and 3.2 GB (a button
// per name and an array of values), and a malformed 8 MB answer 440 MB.
// After (release build, 8-core machine shared with other builds at load
// 20-22, three runs): rss_growth_MB 5.8-6.5, longest_loop_pass_ms 13-23,
// first_frame_ms 37-94 -- which a folder of 16 names gives alike (41-93): it is
// the popup's own frame on that machine, not the folder's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tests/TempFolder.h"
#include "BenchSmoke.h"
#include "LoopbackServer.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/cloud/DropBox.h"
#include "importexport/cloud/ImportDropBoxView.h"
#include "importexport/cloud/TokenStore.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kNames = 100000;

// The service answers a listing in pages of 2,000 entries at most, each
// entry with its metadata.
struct Loopback : LoopbackServer {
  static constexpr int kPage = 2000;
  std::vector<std::string> pages;
  Loopback() {
    for (int first = 0; first < kNames; first += kPage) {
      std::string page = R"({"entries":[)";
      for (int i = first; i < first + kPage; ++i) {
        if (i > first) page += ',';
        const std::string name = "Recording " + std::to_string(i) + (i % 2 ? ".txt" : ".wav");
        page +=
            R"({".tag":"file","name":")" + name + R"(","path_lower":"/)" + name + R"(","path_display":"/)" +
            name + R"(","id":"id:a4ayc_80_OEAAAAAAAAAXw","client_modified":"2015-05-12T15:50:38Z",)" +
            R"("server_modified":"2015-05-12T15:50:38Z","rev":"a1c10ce0dd78","size":1048576,)" +
            R"("is_downloadable":true,"content_hash":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"})";
      }
      const bool more = first + kPage < kNames;
      page += R"(],"cursor":")" + std::to_string(first / kPage + 1) + R"(","has_more":)" +
              (more ? "true" : "false") + "}";
      pages.push_back(std::move(page));
    }
    server.Post("/2/files/list_folder", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(pages[0], "application/json");
    });
    server.Post("/2/files/list_folder/continue", [this](const httplib::Request& req, httplib::Response& res) {
      const size_t at = req.body.find("\"cursor\":\"");
      const size_t next = at == std::string::npos ? 0 : std::strtoul(req.body.c_str() + at + 10, nullptr, 10);
      res.set_content(pages[std::min(next, pages.size() - 1)], "application/json");
    });
    start();
  }
};

struct Setup {
  tarvo::testing::TempFolder home{"tarvo-listbench"};  // first made, last removed
  Loopback loopback;
  std::unique_ptr<tarvo::Window> window;
  std::unique_ptr<ViewController> vc;
  std::shared_ptr<DropBox> dropbox;
  std::shared_ptr<ImportDropBoxView> popup;
  Setup() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("TARVO_HOME", home.path().c_str(), 1);
    setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    DropBox::Settings s;
    s.clientId = "KEY";
    s.apiBase = s.contentBase = s.webBase = loopback.base();
    TokenStore(tarvo::AppPaths::config() + "/cloudstorage.tokens").save({"A", "R"});
    dropbox = std::make_shared<DropBox>(s);
    window = std::make_unique<tarvo::Window>(tarvo::Window::Options{});
    vc = std::make_unique<ViewController>(*window, ViewController::Services{});
    vc->setdropbox(dropbox);
    UIController::instance().controller = vc.get();
    popup = std::make_shared<ImportDropBoxView>();
    popup->setup();
    window->rootView().addSubview(popup);
    window->render();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// Shows the list once; `step` measures each pass of the main loop (the
// longest kept in `pass`) and the frame after the list arrived (`frame`).
void listOnce(Setup& s, const std::function<double(const std::function<void()>&)>& step, double& frame,
              double& pass) {
  auto& center = tarvo::NotificationCenter::defaultCenter();
  center.post(ImportExportNotifications::kPopupImportdropboxDisplay, tarvo::Value(0));
  while (s.popup->state() == ImportDropBoxView::State::Listing)
    pass = std::max(pass, step([] { tarvo::RunLoop::main().runOnce(0.001); }));
  frame = std::max(frame, step([&] { s.window->render(); }));
}

void closePopup() {
  tarvo::NotificationCenter::defaultCenter().post(ImportExportNotifications::kPopupImportdropboxDisplay);
  for (int i = 0; i < 50; ++i) tarvo::RunLoop::main().runOnce(0.005);
}

void BM_CloudListing100kNames(benchmark::State& state) {
  Setup& s = setup();
  double longest = 0, frame = 0, coldFrame = 0, pass = 0;
  long growth = 0;
  auto timed = [&](const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    longest = std::max(longest, ms);
    return ms;
  };
  // The popup's very first showing loads what it draws with, whatever the
  // folder: once before the figures, its frame reported on its own.
  listOnce(s, timed, coldFrame, pass);
  closePopup();
  longest = pass = 0;
  for (auto _ : state) {
    const long before = residentKB();
    listOnce(s, timed, frame, pass);
    growth = std::max(growth, residentKB() - before);
    if (s.popup->rowcount() != size_t(kNames / 2)) {
      state.SkipWithError("the list is not the folder's");
      break;
    }
    closePopup();
  }
  state.counters["rss_growth_MB"] = double(growth) / 1024.0;
  state.counters["longest_main_step_ms"] = longest;
  state.counters["longest_loop_pass_ms"] = pass;
  state.counters["first_frame_ms"] = frame;
  state.counters["cold_first_frame_ms"] = coldFrame;
  state.counters["memory_ratio"] = double(growth) / 1024.0 / 100.0;
  state.counters["stall_ratio"] = longest / 50.0;
}

}  // namespace

BENCHMARK(BM_CloudListing100kNames)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(3));
BENCHMARK_MAIN();
