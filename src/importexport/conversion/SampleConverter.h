// Runs the conversions of the import popup: each request gets its own serial
// queue labelled "assetWriterQueue" and reports on the main loop.
//
// Per track only the newest request may replace files and report: requests of
// one track run one after another, and one that a newer request overtook
// before it finished leaves every file alone and reports nothing. A request
// replaces, only after its sample was written whole: the converted sample
// (renamed over from "<output>.part"), the track's source when the request
// brings a new one (a copy of the user's file, or a file moved in), and after
// a trim window the source with the trimmed sample (a copy renamed over).
// A failed request keeps the track's sample and source as they were.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "importexport/conversion/SampleConversion.h"

namespace tarvo {

class DispatchQueue;

struct ConversionRequest {
  int track = 0;       // 0..5
  std::string source;  // the track's source file
  std::string output;  // the track's converted sample
  std::optional<TrimWindow> window;
  std::string incoming;       // when set: converted instead of `source`, and becomes the source on success
  bool copyIncoming = false;  // copy `incoming` (the user's own file) instead of moving it
};

class SampleConverter {
 public:
  static constexpr int kTracks = 6;
  static constexpr const char* kQueueLabel = "assetWriterQueue";
  using Done = std::function<void(const ConversionRequest& request, bool ok, const std::string& error)>;

  explicit SampleConverter(Done done);
  ~SampleConverter();
  SampleConverter(const SampleConverter&) = delete;
  SampleConverter& operator=(const SampleConverter&) = delete;

  // Main thread. Starts the request; its end reaches `done` on the main loop
  // unless a newer request for the same track overtook it.
  void start(ConversionRequest request);
  // Requests started and not yet ended (main thread).
  int running() const { return running_; }
  bool running(int track) const;

  // Waits for every queue, then runs the main loop until the reports arrived.
  void waitForTests();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<bool> alive_;
  Done done_;
  int running_ = 0;
  int runningPerTrack_[kTracks] = {};
  std::vector<std::shared_ptr<DispatchQueue>> queues_;
};

}  // namespace tarvo
