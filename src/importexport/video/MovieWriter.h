// MovieWriter: H.264 video in a QuickTime movie (libavformat's "mov" muxer,
// libavcodec's libx264 encoder). Frames come as 32-bit BGRA pictures (Cairo's
// ARGB32 in memory) of the movie's size, converted to YUV 4:2:0 by libswscale,
// each stamped at frame number / frame rate. No B-frames: a frame's
// presentation and decoding times are the same. A writer destroyed before
// finish() leaves its file incomplete; the caller removes it.
#pragma once

#include <cstdint>
#include <string>

struct AVDictionary;
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class MovieWriter {
 public:
  MovieWriter() = default;
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Answers "" or what failed.
  std::string open(const std::string& path, int width, int height, int framesPerSecond);
  // `bgra`: height rows of `bytesPerRow` bytes. Frame numbers only grow.
  std::string append(const uint8_t* bgra, int bytesPerRow, int64_t frameNumber);
  std::string finish();
  int64_t framesWritten() const { return frames_; }
  // The muxer options of our movies (the caller frees them).
  static AVDictionary* movieoptions();

 private:
  std::string drain(bool flushing);
  AVFormatContext* out_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int width_ = 0, height_ = 0;
  int64_t frames_ = 0;
  int64_t lastFrameNumber_ = -1;
  bool headerWritten_ = false;
};
