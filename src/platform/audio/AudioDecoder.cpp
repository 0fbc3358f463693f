// libavformat demuxing over our own file descriptor (so probing sees the
// bytes, not the name), libavcodec decoding, libswresample mixing and rate
// conversion to float.
#include "platform/audio/AudioDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/audio/LibraryChatter.h"
#include "platform/audio/MpegAudioFrameScan.h"
#include "platform/foundation/BoundedFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace tarvo {

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// Packets of the audio stream in a row that yield no decoded frame before the
// file counts as broken (a real stream yields a frame every few packets).
constexpr int kMaxFruitlessPackets = 2000;
constexpr int kMaxChannels = 64;

// The containers of the sound files the app takes. Whatever else the probe
// names was picked from bytes that only look like it (a few zeros pass for
// several raw codecs) and would decode as noise or silence.
constexpr const char* kContainers[] = {"wav", "w64",  "aiff", "caf", "mp3", "mov,mp4,m4a,3gp,3g2,mj2",
                                       "aac", "flac", "ogg"};

bool isSoundContainer(const char* name) {
  for (const char* c : kContainers)
    if (std::strcmp(name, c) == 0) return true;
  return false;
}

int readPacket(void* opaque, uint8_t* buf, int size) {
  const int fd = *static_cast<int*>(opaque);
  for (;;) {
    const ssize_t n = ::read(fd, buf, static_cast<size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  const off_t r = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : static_cast<int64_t>(r);
}

void setError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

std::string avMessage(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

int64_t preadAll(void* context, int64_t offset, uint8_t* out, int64_t size) {
  const int fd = *static_cast<int*>(context);
  int64_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(fd, out + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return done;
}

// Frames decoded and dropped before a window's start in bare MPEG audio, so
// the decoder has the bit reservoir (at most 511 bytes back) and the overlap
// of the previous frame when the window's first frame comes.
constexpr int kMpegPrerollFrames = 4;
constexpr int64_t kMpegPrerollBytes = 2048;

float sanitize(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
}

template <class T>
bool anyNonFinite(const AVFrame* frame, int planes, size_t perPlane) {
  for (int p = 0; p < planes; ++p) {
    const T* d = reinterpret_cast<const T*>(frame->extended_data[p]);
    for (size_t i = 0; i < perPlane; ++i)
      if (!std::isfinite(d[i])) return true;
  }
  return false;
}

template <class T>
void zeroNonFinite(AVFrame* frame, int planes, size_t perPlane) {
  for (int p = 0; p < planes; ++p) {
    T* d = reinterpret_cast<T*>(frame->extended_data[p]);
    for (size_t i = 0; i < perPlane; ++i)
      if (!std::isfinite(d[i])) d[i] = 0;
  }
}

template <class T>
bool silenceNonFiniteOf(AVFrame* frame, int planes, size_t perPlane) {
  if (!anyNonFinite<T>(frame, planes, perPlane)) return true;
  if (av_frame_make_writable(frame) < 0) return false;
  zeroNonFinite<T>(frame, planes, perPlane);
  return true;
}

// NaN and infinities in a floating-point file are silence: cleared before the
// resampler, which would spread them over their neighbours, and never
// clipped to full scale. False when the frame cannot be made writable.
bool silenceNonFinite(AVFrame* frame) {
  const auto fmt = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int ch = frame->ch_layout.nb_channels;
  const int planes = planar ? ch : 1;
  const size_t perPlane = static_cast<size_t>(frame->nb_samples) * static_cast<size_t>(planar ? 1 : ch);
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_FLT: return silenceNonFiniteOf<float>(frame, planes, perPlane);
    case AV_SAMPLE_FMT_DBL: return silenceNonFiniteOf<double>(frame, planes, perPlane);
    default: return true;
  }
}

}  // namespace

AudioDecoder::~AudioDecoder() {
  close();
}

void AudioDecoder::close() {
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (format_) avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stream_ = -1;
}

bool AudioDecoder::open(const std::string& path, int rate, int channels, std::string* error) {
  LibraryChatter::install();
  close();
  path_ = path;
  std::string why;
  if (!BoundedFile::check(path, static_cast<size_t>(kMaxFileBytes), &why)) {
    setError(error, why);
    return false;
  }
  // Never waits on a FIFO swapped in after the check; fstat confirms a regular file.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    setError(error, "not a readable regular file: " + path);
    close();
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  io_ =
      buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, &fd_, readPacket, nullptr, seekPacket) : nullptr;
  format_ = avformat_alloc_context();
  if (!io_ || !format_) {
    if (!io_) av_free(buffer);
    setError(error, "out of memory");
    close();
    return false;
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // An empty name: the demuxer is chosen by content alone.
  int r = avformat_open_input(&format_, "", nullptr, nullptr);
  if (r < 0) {
    format_ = nullptr;  // freed by avformat_open_input
    setError(error, "not an audio file: " + avMessage(r));
    close();
    return false;
  }
  if (!isSoundContainer(format_->iformat->name)) {
    setError(error, "not an audio file: no sound format known here");
    close();
    return false;
  }
  r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) {
    setError(error, "unreadable stream info: " + avMessage(r));
    close();
    return false;
  }
  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream_ < 0 || !decoder) {
    setError(error, "no audio stream");
    close();
    return false;
  }
  AVStream* stream = format_->streams[stream_];
  const AVCodecParameters* par = stream->codecpar;
  if (par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > kMaxChannels ||
      par->sample_rate < 1000 || par->sample_rate > 768000) {
    setError(error, "unsupported channel count or rate");
    close();
    return false;
  }
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0) {
    setError(error, "cannot open the decoder");
    close();
    return false;
  }
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) {
    setError(error, "out of memory");
    close();
    return false;
  }
  srcRate_ = par->sample_rate;
  srcChannels_ = par->ch_layout.nb_channels;
  outRate_ = rate == kNative ? srcRate_ : rate;
  outChannels_ = channels == kNative ? srcChannels_ : channels;
  if (outRate_ < 1000 || outRate_ > 768000 || outChannels_ < 1 || outChannels_ > kMaxChannels) {
    setError(error, "unsupported output format");
    close();
    return false;
  }
  duration_ = -1;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    duration_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
    duration_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
  startFrame_ = 0;
  sourcePos_ = 0;
  mpegFrames_.clear();
  limitOut_ = -1;
  framesOut_ = 0;
  inputEnded_ = flushed_ = failed_ = false;
  fruitless_ = 0;
  pending_.clear();
  pendingPos_ = 0;
  return true;
}

bool AudioDecoder::setRange(double start, double duration) {
  if (!codec_ || !std::isfinite(start) || start < 0 || std::isnan(duration)) {
    failed_ = true;
    return false;
  }
  startFrame_ = std::llround(start * srcRate_);
  limitOut_ = duration < 0 || std::isinf(duration) ? -1 : std::llround(duration * outRate_);
  if (startFrame_ == 0) return true;
  return seekTo(startFrame_);
}

bool AudioDecoder::seekTo(int64_t sourceFrame) {
  if (seekMpegAudio(sourceFrame)) return true;
  AVStream* stream = format_->streams[stream_];
  int64_t ts = av_rescale_q(sourceFrame, AVRational{1, srcRate_}, stream->time_base);
  if (stream->start_time != AV_NOPTS_VALUE) ts += stream->start_time;
  if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
    // No seeking in this file: decode from the start and drop up to the frame.
    return reopenAtStart();
  }
  avcodec_flush_buffers(codec_);
  sourcePos_ = -1;  // learned from the next frame's time stamp
  return true;
}

// Bare MPEG audio has no index the demuxer can trust without reading the whole
// file through its parser; hopping over the frame headers ourselves finds the
// exact frame far quicker. The demuxer's start time holds the encoder delay
// that a decode from the start drops.
bool AudioDecoder::seekMpegAudio(int64_t sourceFrame) {
  mpegFrames_.clear();
  if (std::strcmp(format_->iformat->name, "mp3") != 0) return false;
  AVStream* stream = format_->streams[stream_];

  const int64_t delay = stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0
                            ? av_rescale_q(stream->start_time, stream->time_base, AVRational{1, srcRate_})
                            : 0;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return false;
  auto frames = MpegAudioFrameScan::framesBefore(preadAll, &fd_, static_cast<int64_t>(st.st_size),
                                                 sourceFrame + delay, kMpegPrerollFrames, kMpegPrerollBytes);
  if (frames.empty()) return false;
  if (av_seek_frame(format_, stream_, frames.front().bytePos, AVSEEK_FLAG_BYTE) < 0) return false;
  avcodec_flush_buffers(codec_);
  for (auto& f : frames) f.firstSample -= delay;
  mpegFrames_ = std::move(frames);
  sourcePos_ = -1;  // placed by the first decoded frame's byte position
  return true;
}

bool AudioDecoder::reopenAtStart() {
  const std::string path = path_;
  const int64_t start = startFrame_, limit = limitOut_;
  const int rate = outRate_, channels = outChannels_;
  if (!open(path, rate, channels, nullptr)) {
    failed_ = true;
    return false;
  }
  startFrame_ = start;
  limitOut_ = limit;
  sourcePos_ = 0;
  return true;
}

bool AudioDecoder::ensureResampler(const AVFrame* frame) {
  const int fmt = frame->format;
  const int rate = frame->sample_rate > 0 ? frame->sample_rate : srcRate_;
  const int ch = frame->ch_layout.nb_channels;
  if (swr_ && fmt == swrFormat_ && rate == swrRate_ && ch == swrChannels_) return true;
  swr_free(&swr_);
  if (ch < 1 || ch > kMaxChannels || rate < 1000 || rate > 768000) return false;
  AVChannelLayout inLayout{}, outLayout{};
  av_channel_layout_default(&inLayout, ch);
  av_channel_layout_default(&outLayout, outChannels_);
  int r = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLT, outRate_, &inLayout,
                              static_cast<AVSampleFormat>(fmt), rate, 0, nullptr);
  if (r < 0 || !swr_) return false;
  // Our own matrix: mono is the mean of all channels; stereo takes the first
  // two (a mono file plays on both); the file's own count passes through.
  std::vector<double> matrix;
  if (outChannels_ == 1) {
    matrix.assign(static_cast<size_t>(ch), 1.0 / ch);
  } else if (outChannels_ == 2 && ch != 2) {
    matrix.assign(static_cast<size_t>(2 * ch), 0.0);
    matrix[0] = 1.0;
    matrix[static_cast<size_t>(ch) + (ch > 1 ? 1 : 0)] = 1.0;
  }
  if (!matrix.empty() && swr_set_matrix(swr_, matrix.data(), ch) < 0) {
    swr_free(&swr_);
    return false;
  }
  if (swr_init(swr_) < 0) {
    swr_free(&swr_);
    return false;
  }
  swrFormat_ = fmt;
  swrRate_ = rate;
  swrChannels_ = ch;
  return true;
}

void AudioDecoder::appendOutput(const float* data, int frames) {
  if (frames <= 0) return;
  const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(outChannels_);
  if (pendingPos_ > 0 && pendingPos_ == pending_.size()) {
    pending_.clear();
    pendingPos_ = 0;
  }
  const size_t at = pending_.size();
  pending_.resize(at + n);
  for (size_t i = 0; i < n; ++i) pending_[at + i] = sanitize(data[i]);
}

bool AudioDecoder::convert(const AVFrame* frame, int64_t skip) {
  if (!ensureResampler(frame)) return false;
  const auto fmt = static_cast<AVSampleFormat>(frame->format);
  const int bps = av_get_bytes_per_sample(fmt);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int ch = frame->ch_layout.nb_channels;
  const int inFrames = frame->nb_samples - static_cast<int>(skip);
  std::vector<const uint8_t*>& in = inPointers_;
  in.assign(static_cast<size_t>(planar ? ch : 1), nullptr);
  for (size_t c = 0; c < in.size(); ++c) in[c] = frame->extended_data[c] + skip * bps * (planar ? 1 : ch);
  const int cap = swr_get_out_samples(swr_, inFrames);
  if (cap < 0) return false;
  scratch_.resize(static_cast<size_t>(cap + 16) * static_cast<size_t>(outChannels_));
  auto* out = reinterpret_cast<uint8_t*>(scratch_.data());
  const int n = swr_convert(swr_, &out, cap + 16, in.data(), inFrames);
  if (n < 0) return false;
  appendOutput(scratch_.data(), n);
  return true;
}

bool AudioDecoder::flushResampler() {
  if (!swr_) return true;
  for (;;) {
    const int cap = 4096;
    scratch_.resize(static_cast<size_t>(cap) * static_cast<size_t>(outChannels_));
    auto* out = reinterpret_cast<uint8_t*>(scratch_.data());
    const int n = swr_convert(swr_, &out, cap, nullptr, 0);
    if (n < 0) return false;
    if (n == 0) return true;
    appendOutput(scratch_.data(), n);
  }
}

bool AudioDecoder::takeFrame() {
  const int64_t n = frame_->nb_samples;
  if (n <= 0) return true;
  if (sourcePos_ < 0 && !mpegFrames_.empty()) {
    const int64_t pos = frame_->pkt_pos;
    const auto at = std::find_if(mpegFrames_.begin(), mpegFrames_.end(),
                                 [&](const MpegAudioFrameScan::Frame& f) { return f.bytePos == pos; });
    if (at == mpegFrames_.end() || n > at->samples) return false;
    // Counted from the frame's end: the demuxer's start skip, which it also
    // applies to the first packet after a byte seek, cuts samples off the front.
    sourcePos_ = at->firstSample + at->samples - n;
    mpegFrames_.clear();
    if (sourcePos_ > startFrame_) return false;
  }
  if (sourcePos_ < 0) {
    const int64_t pts = frame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return false;
    AVStream* stream = format_->streams[stream_];
    const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    sourcePos_ = av_rescale_q(pts - origin, stream->time_base, AVRational{1, srcRate_});
    // A seek that landed past the start cannot give the exact frame.
    if (sourcePos_ > startFrame_ || sourcePos_ < 0) return false;
  }
  const int64_t skip = std::clamp<int64_t>(startFrame_ - sourcePos_, 0, n);
  sourcePos_ += n;
  if (skip == n) return true;
  if (!silenceNonFinite(frame_) || !convert(frame_, skip)) failed_ = true;
  return true;
}

bool AudioDecoder::decodeMore() {
  const size_t before = pending_.size() - pendingPos_;
  while (!failed_ && codec_) {
    int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0) {
      fruitless_ = 0;
      const bool placed = takeFrame();
      av_frame_unref(frame_);
      if (!placed) {
        if (!reopenAtStart()) return false;
        continue;
      }
      if (pending_.size() - pendingPos_ > before) return true;
      continue;
    }
    if (r == AVERROR_EOF) {
      if (!flushed_) {
        flushed_ = true;
        if (!flushResampler()) failed_ = true;
        return pending_.size() - pendingPos_ > before;
      }
      return false;
    }
    if (r != AVERROR(EAGAIN)) {
      // A frame that failed to decode: skipped, counted like a fruitless packet.
      if (++fruitless_ > kMaxFruitlessPackets) {
        failed_ = true;
        return false;
      }
      continue;
    }
    if (inputEnded_) {
      // The decoder asks for input after the drain packet: nothing more comes.
      if (avcodec_send_packet(codec_, nullptr) < 0) {
        if (!flushed_) {
          flushed_ = true;
          if (!flushResampler()) failed_ = true;
          return pending_.size() - pendingPos_ > before;
        }
        return false;
      }
      continue;
    }
    r = av_read_frame(format_, packet_);
    if (r < 0) {
      inputEnded_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index != stream_) {
      av_packet_unref(packet_);
      continue;
    }
    if (++fruitless_ > kMaxFruitlessPackets) {
      av_packet_unref(packet_);
      failed_ = true;
      return false;
    }
    r = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    // A damaged packet is skipped; the fruitless count bounds how many.
    (void)r;
  }
  return false;
}

long AudioDecoder::read(float* out, size_t maxFrames) {
  if (!codec_ || maxFrames == 0) return failed_ ? -1 : 0;
  size_t want = maxFrames;
  if (limitOut_ >= 0) {
    const int64_t left = limitOut_ - static_cast<int64_t>(framesOut_);
    if (left <= 0) return 0;
    want = std::min<size_t>(want, static_cast<size_t>(left));
  }
  const size_t ch = static_cast<size_t>(outChannels_);
  size_t done = 0;
  while (done < want) {
    const size_t avail = (pending_.size() - pendingPos_) / ch;
    if (avail == 0) {
      if (!decodeMore()) break;
      continue;
    }
    const size_t take = std::min(avail, want - done);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), take * ch, out + done * ch);
    pendingPos_ += take * ch;
    done += take;
  }
  if (pendingPos_ == pending_.size()) {
    pending_.clear();
    pendingPos_ = 0;
  }
  framesOut_ += done;
  if (done == 0 && failed_) return -1;
  return static_cast<long>(done);
}

bool AudioDecoder::readAll(std::vector<float>& out, size_t maxFrames) {
  out.clear();
  const size_t ch = static_cast<size_t>(outChannels_ > 0 ? outChannels_ : 1);
  size_t have = 0;
  for (;;) {
    const size_t chunk = std::min<size_t>(4096, maxFrames - have);
    if (chunk == 0) break;
    out.resize((have + chunk) * ch);
    const long n = read(out.data() + have * ch, chunk);
    if (n < 0) {
      out.clear();
      return false;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  out.resize(have * ch);
  return have > 0;
}

}  // namespace tarvo
