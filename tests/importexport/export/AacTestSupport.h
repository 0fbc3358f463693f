// Test helpers for the AAC files: a stereo chirp written as a 16-bit WAVE, and
// an MPEG-4 file decoded back with libavformat/libavcodec (its rate, channels,
// duration and left channel).
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace aactest {

inline std::vector<float> writeChirp(const std::string& path, double seconds) {
  const int frames = int(seconds * 44100);
  std::vector<float> left(static_cast<size_t>(frames));
  std::vector<float> inter(static_cast<size_t>(frames) * 2);
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / 44100;
    const double f = 100 + (3000 - 100) * t / seconds;
    phase += 2 * M_PI * f / 44100;
    left[size_t(i)] = float(0.5 * std::sin(phase));
    inter[size_t(2 * i)] = left[size_t(i)];
    inter[size_t(2 * i + 1)] = -0.8f * left[size_t(i)];
  }
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  sf_writef_float(f, inter.data(), frames);
  sf_close(f);
  return left;
}

struct Decoded {
  int rate = 0, channels = 0;
  double duration = 0;  // seconds, from the container
  std::string codec;
  std::vector<float> left;
};

inline Decoded decode(const std::string& path) {
  Decoded d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return d;
  avformat_find_stream_info(fmt, nullptr);
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    avformat_close_input(&fmt);
    return d;
  }
  AVStream* st = fmt->streams[index];
  d.duration = double(fmt->duration) / AV_TIME_BASE;
  if (st->duration > 0) d.duration = double(st->duration) * av_q2d(st->time_base);
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  d.codec = codec ? codec->name : "";
  AVCodecContext* c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(c, st->codecpar);
  avcodec_open2(c, codec, nullptr);
  d.rate = c->sample_rate;
  d.channels = c->ch_layout.nb_channels;
  AVPacket* p = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(c, f) >= 0) {
      const float* l = reinterpret_cast<const float*>(f->data[0]);
      d.left.insert(d.left.end(), l, l + f->nb_samples);
    }
  };
  while (av_read_frame(fmt, p) >= 0) {
    if (p->stream_index == index && avcodec_send_packet(c, p) >= 0) drain();
    av_packet_unref(p);
  }
  avcodec_send_packet(c, nullptr);
  drain();
  av_frame_free(&f);
  av_packet_free(&p);
  avcodec_free_context(&c);
  avformat_close_input(&fmt);
  return d;
}

// The best normalised correlation of b against a over lags of ±maxLag samples.
// Normalised correlation of a with b shifted by lag.
inline double correlationAt(const std::vector<float>& a, const std::vector<float>& b, int lag) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const long j = long(i) + lag;
    if (j < 0 || j >= long(b.size())) continue;
    ab += double(a[i]) * b[size_t(j)];
    aa += double(a[i]) * a[i];
    bb += double(b[size_t(j)]) * b[size_t(j)];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1;
}

// The best correlation of a with b over lags in [-maxLag, maxLag]. The lag is
// found on a's first 8,192 samples (a chirp matches itself at one lag only),
// then the whole of a is compared at the lags around it: the same answer as
// comparing the whole of a at every lag, at a small part of the cost.
inline double bestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag) {
  const std::vector<float> head(a.begin(), a.begin() + long(std::min<size_t>(a.size(), 8192)));
  int found = 0;
  double best = -2;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    const double c = correlationAt(head, b, lag);
    if (c > best) best = c, found = lag;
  }
  double whole = -1;
  for (int lag = std::max(-maxLag, found - 16); lag <= std::min(maxLag, found + 16); ++lag)
    whole = std::max(whole, correlationAt(a, b, lag));
  return whole;
}

}  // namespace aactest
