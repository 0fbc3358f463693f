// MovieEncoder: the movie's worker thread. It opens the H.264 writer, encodes
// the frames handed to it in order, and at finish() closes the movie and gives
// it its sound track (MovieSoundPass into a scratch movie renamed over the
// first; when that pass fails the silent movie stays). The outcome reaches the
// main thread once, unless cancel() came first: cancel() stops the worker,
// joins it before it returns and removes a movie left incomplete.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/Image.h"

class MovieEncoder {
 public:
  struct Outcome {
    bool movie = false;      // the movie was written
    std::string error;       // why there is no movie
    std::string sounderror;  // why the movie has no sound ("" when it has)
  };
  using Done = std::function<void(const Outcome&)>;

  MovieEncoder(std::string movie, int width, int height, int framesPerSecond, Done done);
  ~MovieEncoder();
  MovieEncoder(const MovieEncoder&) = delete;
  MovieEncoder& operator=(const MovieEncoder&) = delete;

  // Main thread. A frame picture is a Cairo ARGB32 image of the movie's size.
  void append(int64_t frameNumber, tarvo::ImageRef picture);
  // No frame after this; `wave` becomes the sound track through `scratch`.
  void finish(std::string wave, std::string scratch);
  void cancel();

 private:
  struct Item {
    int64_t frameNumber = 0;
    tarvo::ImageRef picture;  // none: the finish
  };
  void work();
  Outcome encode();
  std::string movie_, wave_, scratch_;
  int width_, height_, fps_;
  Done done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::thread worker_;
};
