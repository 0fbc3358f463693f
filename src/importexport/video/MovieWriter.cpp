// H.264 movie writer: see MovieWriter.h.
#include "importexport/video/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "importexport/video/AvError.h"

// Turns BGRA pictures into an H.264 movie file. The order is open(), append() for each picture,
// then finish(); headerWritten_ guards it, being set at the end of open() and cleared by finish().
// Each picture is converted into the one reused frame_, sent to the encoder, and drain() moves the
// finished packets to the muxer. movieoptions() is shared with MovieSoundPass, so both files get
// the same clock: at 30 frames a second one frame lasts 600 / 30 = 20 units.
AVDictionary* MovieWriter::movieoptions() {
  // The movie's own clock counts 600ths of a second, so that the empty edit
  // before the first frame (frame 1 is at 1/30 s) is exact.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movie_timescale", "600", 0);
  return options;
}

MovieWriter::~MovieWriter() {
  sws_freeContext(sws_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  if (out_) {
    if (out_->pb) avio_closep(&out_->pb);
    avformat_free_context(out_);
  }
}

std::string MovieWriter::open(const std::string& path, int width, int height, int framesPerSecond) {
  // A failure after the muxer context was made also leaves out_ set, so such a writer cannot be
  // opened again.
  if (out_) return "already open";
  // YUV 4:2:0 stores colour at half the width and height, hence the even sizes.
  if (width <= 0 || height <= 0 || width % 2 || height % 2 || framesPerSecond <= 0) return "bad movie size";
  width_ = width;
  height_ = height;
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return "no libx264 encoder";
  if (avformat_alloc_output_context2(&out_, nullptr, "mov", path.c_str()) < 0 || !out_) return "no mov muxer";
  stream_ = avformat_new_stream(out_, nullptr);
  codec_ = avcodec_alloc_context3(h264);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!stream_ || !codec_ || !frame_ || !packet_) return "out of memory";
  codec_->width = width;
  codec_->height = height;
  codec_->pix_fmt = AV_PIX_FMT_YUV420P;
  codec_->time_base = AVRational{1, framesPerSecond};
  codec_->framerate = AVRational{framesPerSecond, 1};
  codec_->gop_size = framesPerSecond;
  codec_->max_b_frames = 0;
  // Has to be set before the encoder opens: the mov header carries the H.264 parameter sets, so
  // the encoder must deliver them up front.
  if (out_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(codec_->priv_data, "preset", "veryfast", 0);
  av_opt_set(codec_->priv_data, "crf", "20", 0);
  int r = avcodec_open2(codec_, h264, nullptr);
  if (r < 0) return "encoder: " + averrortext(r);
  // Copied after avcodec_open2, which fills in the encoder's header data.
  avcodec_parameters_from_context(stream_->codecpar, codec_);
  stream_->time_base = codec_->time_base;
  stream_->avg_frame_rate = codec_->framerate;
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width;
  frame_->height = height;
  if (av_frame_get_buffer(frame_, 0) < 0) return "out of memory";
  sws_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                        nullptr, nullptr, nullptr);
  if (!sws_) return "no pixel converter";
  if ((r = avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return "cannot write " + path;
  AVDictionary* options = movieoptions();
  r = avformat_write_header(out_, &options);
  av_dict_free(&options);
  if (r < 0) return "header: " + averrortext(r);
  headerWritten_ = true;
  return {};
}

std::string MovieWriter::append(const uint8_t* bgra, int bytesPerRow, int64_t frameNumber) {
  if (!headerWritten_) return "not open";
  // The last number starts at -1, so frame 0 is accepted. Gaps are allowed, repeats are not.
  if (frameNumber <= lastFrameNumber_) return "frame numbers must grow";
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // a buffer of its own before it is overwritten.
  if (av_frame_make_writable(frame_) < 0) return "out of memory";
  const uint8_t* planes[1] = {bgra};
  const int strides[1] = {bytesPerRow};
  sws_scale(sws_, planes, strides, 0, height_, frame_->data, frame_->linesize);
  frame_->pts = frameNumber;
  lastFrameNumber_ = frameNumber;
  const int r = avcodec_send_frame(codec_, frame_);
  if (r < 0) return "encode: " + averrortext(r);
  ++frames_;
  return drain(false);
}

std::string MovieWriter::drain(bool flushing) {
  int r;
  while ((r = avcodec_receive_packet(codec_, packet_)) >= 0) {
    // The muxer may replace the stream's time base when the header is written. If it picks 1/15360
    // for a 30 fps movie, frame 3 becomes 3 * 512 = 1536.
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    // This call takes over the packet's data and leaves packet_ blank, so no unref is needed
    // before the next round.
    r = av_interleaved_write_frame(out_, packet_);
    if (r < 0) return "write: " + averrortext(r);
  }
  // EAGAIN only means that the encoder wants another picture, which is normal between appends.
  // While flushing, the proper end is EOF, and EAGAIN counts as an error.
  if (r == AVERROR(EAGAIN) && !flushing) return {};
  if (r == AVERROR_EOF) return {};
  return "encode: " + averrortext(r);
}

std::string MovieWriter::finish() {
  if (!headerWritten_) return "not open";
  // Cleared first, so that a second finish() or a late append() is refused even when a step below
  // fails.
  headerWritten_ = false;
  int r = avcodec_send_frame(codec_, nullptr);
  if (r < 0) return "flush: " + averrortext(r);
  std::string error = drain(true);
  if (!error.empty()) return error;
  if ((r = av_write_trailer(out_)) < 0) return "trailer: " + averrortext(r);
  if ((r = avio_closep(&out_->pb)) < 0) return "close: " + averrortext(r);
  return {};
}
