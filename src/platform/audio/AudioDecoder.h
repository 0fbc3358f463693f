// Decodes audio files with libavformat, libavcodec and libswresample: CAF
// (ALAC too), WAVE, AIFF, MPEG-4 audio, bare MPEG audio, ADTS AAC, FLAC and
// Ogg, told apart by their content, never by the file name; bytes the probe
// takes for any other container are refused as not audio. The output is
// interleaved float at a chosen rate (or the file's own) with one channel (the
// mean of the file's channels), two, or the file's own count; values are
// finite and clipped to [-1, 1] (NaN and infinities in the file are silence).
//
// A time range is decoded by seeking to its start and dropping samples up to
// the exact start frame; reading stops at the range's end. Only regular files
// of at most kMaxFileBytes are opened, and a file that yields no audio within
// a bounded number of packets ends the read instead of spinning. One decoder
// belongs to one thread at a time; never the render thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/MpegAudioFrameScan.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace tarvo {

class AudioDecoder {
 public:
  static constexpr uint64_t kMaxFileBytes = uint64_t{2} << 30;
  // The file's own rate or channel count.
  static constexpr int kNative = 0;

  AudioDecoder() = default;
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Opens the file's best audio stream for output at `rate` Hz with `channels`
  // channels (1 = mean of the file's channels). False with a message otherwise.
  bool open(const std::string& path, int rate, int channels, std::string* error = nullptr);

  // The range to read, in seconds of the file: from `start`, at most `duration`
  // seconds (negative: to the end). Call before the first read. False when the
  // start cannot be reached (the next read then answers nothing).
  bool setRange(double start, double duration);

  // Up to `maxFrames` output frames into `out` (maxFrames × channels() floats).
  // 0 at the end of the range or the file; -1 on a decoding error.
  long read(float* out, size_t maxFrames);

  // Reads the whole range into `out` (at most maxFrames frames); false on error or no audio.
  bool readAll(std::vector<float>& out, size_t maxFrames);

  int rate() const { return outRate_; }
  int channels() const { return outChannels_; }
  int sourceRate() const { return srcRate_; }
  int sourceChannels() const { return srcChannels_; }
  // The stream's duration in seconds when the container tells it, else -1.
  double duration() const { return duration_; }
  // Output frames delivered since the range's start.
  uint64_t framesRead() const { return framesOut_; }

 private:
  void close();
  bool seekTo(int64_t sourceFrame);
  bool seekMpegAudio(int64_t sourceFrame);
  // Starts over from the file's first frame, keeping the range (for files
  // whose seek cannot land exactly).
  bool reopenAtStart();
  // Decodes until more output is pending; false at the end or on error.
  bool decodeMore();
  // Places the decoded frame in the file and converts what lies in the range;
  // false when its time stamp cannot place it.
  bool takeFrame();
  bool ensureResampler(const AVFrame* frame);
  bool convert(const AVFrame* frame, int64_t skipSourceFrames);
  bool flushResampler();
  void appendOutput(const float* data, int frames);

  std::string path_;
  int fd_ = -1;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  int srcRate_ = 0, srcChannels_ = 0;
  int outRate_ = 0, outChannels_ = 0;
  double duration_ = -1;

  int64_t startFrame_ = 0;  // source frames to skip from the file's start
  int64_t sourcePos_ = -1;  // source frame of the next decoded sample, -1 unknown
  // After a seek in bare MPEG audio: the frames from the one sought to, by byte position.
  std::vector<MpegAudioFrameScan::Frame> mpegFrames_;
  int64_t limitOut_ = -1;  // output frames of the range, -1 unbounded
  uint64_t framesOut_ = 0;
  bool inputEnded_ = false;
  bool flushed_ = false;
  bool failed_ = false;
  int fruitless_ = 0;
  int swrFormat_ = -1, swrRate_ = 0, swrChannels_ = 0;
  std::vector<const uint8_t*> inPointers_;
  std::vector<float> pending_;  // converted output not yet handed out
  size_t pendingPos_ = 0;
  std::vector<float> scratch_;
};

}  // namespace tarvo
