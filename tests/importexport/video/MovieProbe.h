// Test helper: what a movie file holds, read back with libavformat and
// libavcodec: its streams' codecs, the video's size, every video frame's time
// in seconds and, decoded, its picture as 0xRRGGBB pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace videotest {

// One decoded picture with its presentation time. The pixel vector holds width x height entries.
struct MovieFrame {
  double seconds = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // row-major
  // Does no range check, so x and y must lie inside the picture. In an 800-wide frame, pixel(40,
  // 40) reads index 40 * 800 + 40 = 32040.
  uint32_t pixel(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// A file that cannot be read leaves opened false and the rest empty, so tests check opened first.
struct Movie {
  bool opened = false;
  std::string videocodec, audiocodec;  // "" when there is no such stream
  int width = 0, height = 0;
  std::vector<MovieFrame> frames;  // in presentation order
};

// Sums the three colour bytes, from 0 for black to 765 for white, and ignores the top byte.
inline int brightness(uint32_t rgb) {
  return int((rgb >> 16) & 255) + int((rgb >> 8) & 255) + int(rgb & 255);
}

inline Movie probe(const std::string& path) {
  Movie m;
  AVFormatContext* in = nullptr;
  // A failed open frees the context itself, so this return has nothing to close, unlike the next
  // one.
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return m;
  if (avformat_find_stream_info(in, nullptr) < 0) {
    avformat_close_input(&in);
    return m;
  }
  m.opened = true;
  int video = -1;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVCodecParameters* p = in->streams[i]->codecpar;
    // Takes the first video stream and the first audio stream; later ones of either kind are
    // ignored.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
      video = int(i);
      m.videocodec = avcodec_get_name(p->codec_id);
      m.width = p->width;
      m.height = p->height;
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && m.audiocodec.empty()) {
      m.audiocodec = avcodec_get_name(p->codec_id);
    }
  }
  if (video >= 0) {
    AVStream* st = in->streams[video];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, st->codecpar);
    avcodec_open2(c, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    SwsContext* sws = nullptr;
    // One packet may yield no frame or several, so this takes frames until the decoder asks for
    // more input or reports the end.
    auto receive = [&] {
      while (avcodec_receive_frame(c, f) >= 0) {
        MovieFrame mf;
        // Timestamps count in time base units: 512 at 1/15360 is 1/30 s.
        mf.seconds = double(f->best_effort_timestamp) * av_q2d(st->time_base);
        mf.width = f->width;
        mf.height = f->height;
        mf.rgb.resize(size_t(f->width) * size_t(f->height));
        // The converter is built at the first frame, when the pixel format is known, and reused
        // while size and format stay the same.
        sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                   AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(mf.rgb.data())};
        const int strides[1] = {f->width * 4};
        sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides);
        // BGRA bytes read as a little-endian integer are 0xAARRGGBB; the mask drops the alpha.
        for (auto& px : mf.rgb) px &= 0xffffffu;
        m.frames.push_back(std::move(mf));
      }
    };
    while (av_read_frame(in, pkt) >= 0) {
      if (pkt->stream_index == video) {
        avcodec_send_packet(c, pkt);
        receive();
      }
      // Packets of other streams are released here too, since each read hands over a new
      // reference.
      av_packet_unref(pkt);
    }
    // A null packet flushes the decoder. Without it, frames held back for reordering would be
    // missing from the end.
    avcodec_send_packet(c, nullptr);
    receive();
    sws_freeContext(sws);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&c);
  }
  avformat_close_input(&in);
  return m;
}

}  // namespace videotest
