// The first picture of a movie: see MoviePoster.h.
#include "importexport/video/MoviePoster.h"

#include <cairo.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
// Decodes just far enough into a movie to get one picture and puts it into a Cairo image. Packets
// go from the demuxer into the decoder until a frame comes out, which swscale then writes straight
// into the image's pixels. Decoder owns the FFmpeg objects, so firstframe() can give up with null
// at any step and the destructor releases whatever exists by then.
struct Decoder {
  AVFormatContext* in = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  ~Decoder() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&in);
  }
};
}  // namespace

tarvo::ImageRef MoviePoster::firstframe(const std::string& movie) {
  Decoder d;
  if (!d.packet || !d.frame) return nullptr;
  if (avformat_open_input(&d.in, movie.c_str(), nullptr, nullptr) < 0) return nullptr;
  if (avformat_find_stream_info(d.in, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(d.in, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) return nullptr;
  d.codec = avcodec_alloc_context3(codec);
  if (!d.codec || avcodec_parameters_to_context(d.codec, d.in->streams[index]->codecpar) < 0) return nullptr;
  if (avcodec_open2(d.codec, codec, nullptr) < 0) return nullptr;
  bool flushed = false;
  for (;;) {
    const int got = avcodec_receive_frame(d.codec, d.frame);
    if (got >= 0) break;
    // EAGAIN means the decoder wants more input. Once flushed, or on another error, no picture
    // will come.
    if (got != AVERROR(EAGAIN) || flushed) return nullptr;
    if (av_read_frame(d.in, d.packet) < 0) {
      // At the end of the file a null packet makes the decoder hand out pictures it still holds
      // back, so a very short movie yields one too.
      avcodec_send_packet(d.codec, nullptr);
      flushed = true;
      continue;
    }
    if (d.packet->stream_index == index) avcodec_send_packet(d.codec, d.packet);
    av_packet_unref(d.packet);
  }
  const int w = d.frame->width, h = d.frame->height;
  if (w <= 0 || h <= 0) return nullptr;
  // The size stays the same and only the pixel format changes.
  d.sws = sws_getContext(w, h, AVPixelFormat(d.frame->format), w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                         nullptr, nullptr);
  if (!d.sws) return nullptr;
  auto img = tarvo::Image::blank(w, h);
  cairo_surface_t* s = img->surface();
  // Cairo must finish its own drawing before the pixels are written directly, and be told
  // afterwards that they changed.
  cairo_surface_flush(s);
  uint8_t* planes[1] = {cairo_image_surface_get_data(s)};
  const int strides[1] = {cairo_image_surface_get_stride(s)};
  sws_scale(d.sws, d.frame->data, d.frame->linesize, 0, h, planes, strides);
  cairo_surface_mark_dirty(s);
  return img;
}
