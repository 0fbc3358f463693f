// A real MP3 file for the media-library tests, encoded with libavcodec, and
// the MPEG frames a demuxer reads back from it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::testing {

// One second of a 440 Hz tone, mono, 44.1 kHz; false when no MP3 encoder exists.
inline bool writeMp3(const std::string& path, const char* title) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
  if (!codec) return false;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mp3", path.c_str()) < 0) return false;
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->sample_rate = 44100;
  enc->bit_rate = 128000;
  av_channel_layout_default(&enc->ch_layout, 1);
  // MP3 encoders differ in the sample formats they accept, so the first one listed is used. The
  // loop below fills 16-bit or float samples to match.
  enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
  bool ok = avcodec_open2(enc, codec, nullptr) == 0;
  AVStream* st = ok ? avformat_new_stream(out, nullptr) : nullptr;
  ok = st && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
  if (ok) {
    st->time_base = {1, 44100};
    if (title) av_dict_set(&out->metadata, "title", title, 0);
    ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  // Takes packets until the encoder wants more input or is finished. The muxer may have changed
  // the stream's time base when the header was written, hence the rescaling. After a failure
  // packets are still taken but no longer written.
  const auto drain = [&] {
    while (avcodec_receive_packet(enc, pkt) == 0) {
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = 0;
      ok = ok && av_interleaved_write_frame(out, pkt) >= 0;
    }
  };
  int64_t at = 0;
  // The encoder is fed whole frames: with 1152 samples each, 39 frames make 44928 samples, the
  // first multiple that reaches 44100.
  while (ok && at < 44100) {
    frame->nb_samples = enc->frame_size;
    frame->format = enc->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    frame->sample_rate = 44100;
    ok = av_frame_get_buffer(frame, 0) >= 0;
    for (int i = 0; ok && i < frame->nb_samples; ++i) {
      const double v = 0.5 * std::sin(2 * M_PI * 440 * double(at + i) / 44100);
      // With one channel, planar and interleaved layouts both keep the samples in data[0].
      if (enc->sample_fmt == AV_SAMPLE_FMT_S16P || enc->sample_fmt == AV_SAMPLE_FMT_S16)
        reinterpret_cast<int16_t*>(frame->data[0])[i] = int16_t(v * 32767);
      else
        reinterpret_cast<float*>(frame->data[0])[i] = float(v);
    }
    frame->pts = at;
    at += frame->nb_samples;
    ok = ok && avcodec_send_frame(enc, frame) == 0;
    av_frame_unref(frame);
    drain();
  }
  // A null frame starts the flush, so that drain() gets the packets the encoder still held back
  // before the trailer is written.
  avcodec_send_frame(enc, nullptr);
  drain();
  if (ok) ok = av_write_trailer(out) == 0;
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  // pb stays null when the output file was never opened. It has to be closed while the context
  // that holds it still exists.
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

// The bytes of the audio packets a demuxer reads from `path`, one after the other.
inline std::vector<uint8_t> audioPackets(const std::string& path) {
  std::vector<uint8_t> bytes;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) != 0) return bytes;
  avformat_find_stream_info(in, nullptr);
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(in, pkt) >= 0) {
    // Packets are not sorted by stream, which suits a file with a single audio stream. Tags such
    // as the title are not packets and do not appear here.
    bytes.insert(bytes.end(), pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&in);
  return bytes;
}

}  // namespace tarvo::testing
